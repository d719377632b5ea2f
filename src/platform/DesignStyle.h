#pragma once

#include <QProxyStyle>

class QFontMetrics;

namespace sonvia {

// The look the windows' fixed layouts were made for, on top of the desktop's style:
// - group boxes draw their frame through the middle of the caption, which sits on the frame's
//   top edge, so that controls placed close below the caption keep clear of the frame;
// - drop-down lists give their text the room up to the arrow.
class DesignStyle : public QProxyStyle {
 public:
  // The row of a group box's top frame line, for a caption in these metrics.
  static int GroupBoxFrameTop(const QFontMetrics& metrics);

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                       SubControl subControl, const QWidget* widget) const override;
};

// Gives every group box and drop-down list inside window the design style (owned by window).
void ApplyDesignStyle(QWidget& window);

}  // namespace sonvia
