/*
 * Draws the group box with a transparent caption and clips away the siblings on its top edge. The
 * style still lays out the caption, so the gap in the frame stays.
 */
#include "CoveredCaptionGroupBox.h"

#include <QRegion>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

void CoveredCaptionGroupBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  option.palette.setColor(QPalette::WindowText, Qt::transparent);
  option.textColor = Qt::transparent;
  // Nothing of the frame shows through the controls that lie on the top edge.
  const QRect topEdge(geometry().topLeft(), QSize(width(), fontMetrics().height()));
  QRegion visible(rect());
  for (QObject* object : parentWidget()->children()) {
    auto* sibling = qobject_cast<QWidget*>(object);
    if (sibling && sibling != this && sibling->isVisible() &&
        sibling->geometry().intersects(topEdge)) {
      // Sibling geometry is in the parent's coordinates: x 30 becomes 10 for a box at x 20.
      visible -= sibling->geometry().translated(-pos());
    }
  }
  painter.setClipRegion(visible);
  painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
