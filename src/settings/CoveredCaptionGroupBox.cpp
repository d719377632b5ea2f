#include "CoveredCaptionGroupBox.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

void CoveredCaptionGroupBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  option.palette.setColor(QPalette::WindowText, Qt::transparent);
  option.textColor = Qt::transparent;
  painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
