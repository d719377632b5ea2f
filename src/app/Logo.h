#pragma once

#include <QPixmap>

namespace sonvia {

// The program's logo, drawn at size x size pixels.
QPixmap MakeLogo(int size);

}  // namespace sonvia
