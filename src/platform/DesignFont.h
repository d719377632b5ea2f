#pragma once

#include <QFont>

namespace sonvia {

// The windows' font: the system's sans-serif at the given point size. The layouts' texts were
// measured in a narrower face, so a semi-condensed width keeps them inside their fixed places.
inline QFont DesignFont(int points = 8) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setPointSize(points);
  font.setStretch(85);
  return font;
}

}  // namespace sonvia
