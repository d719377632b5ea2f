/*
 * Paints the logo with QPainter on a transparent square: first a rounded tile with a vertical
 * gradient, then a white wave that runs into an arrowhead. Positions and pen width are fractions
 * of size, so the picture keeps its proportions.
 */
#include "AboutLogo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

QPixmap DrawAboutLogo(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  QLinearGradient fill(0, 0, 0, s);
  fill.setColorAt(0, QColor(58, 142, 230));
  fill.setColorAt(1, QColor(24, 84, 170));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84), s * 0.18, s * 0.18);

  QPainterPath wave;
  const qreal left = s * 0.18, right = s * 0.62, mid = s * 0.5;
  wave.moveTo(left, mid);
  // t runs from 0 to 1 over one and a half sine periods while the height shrinks to 0.4 of its
  // start. At size 70, x goes from 12.6 to 42.6, and the next lineTo closes the gap.
  for (qreal x = left; x <= right; x += 1) {
    const qreal t = (x - left) / (right - left);
    wave.lineTo(x, mid - std::sin(t * 3 * std::numbers::pi) * s * 0.16 * (1 - t * 0.6));
  }
  wave.lineTo(s * 0.74, mid);
  p.setPen(QPen(Qt::white, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The tile's gradient brush would otherwise fill the area under the open wave.
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave);
  QPainterPath head;
  head.moveTo(s * 0.66, mid - s * 0.1);
  head.lineTo(s * 0.8, mid);
  head.lineTo(s * 0.66, mid + s * 0.1);
  p.drawPath(head);
  return pixmap;
}
