/*
 * Paints a blue gradient disc on a transparent square and a white wave across it, with the
 * measures taken as fractions of the size so that the picture scales.
 */
#include "Logo.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace sonvia {

QPixmap MakeLogo(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double m = size * 0.08;
  QRectF disc(m, m, size - 2 * m, size - 2 * m);
  QLinearGradient fill(disc.topLeft(), disc.bottomRight());
  fill.setColorAt(0, QColor(0x2a, 0x7a, 0xd6));
  fill.setColorAt(1, QColor(0x12, 0x3c, 0x7a));
  p.setBrush(fill);
  p.setPen(Qt::NoPen);
  p.drawEllipse(disc);
  QPainterPath wave;
  const double left = disc.left() + size * 0.12, right = disc.right() - size * 0.12;
  const double mid = size / 2.0, amp = size * 0.16;
  wave.moveTo(left, mid);
  for (double x = left; x <= right; x += 1.0) {
    double t = (x - left) / (right - left);
    // Two sine periods under a half-sine envelope, so the wave begins and ends on the middle line:
    // at t = 0.125 the factors are 1 and about 0.38.
    wave.lineTo(x, mid - amp * std::sin(t * 2 * M_PI * 2) * std::sin(t * M_PI));
  }
  p.setPen(QPen(Qt::white, size * 0.06, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave);
  return pixmap;
}

}  // namespace sonvia
