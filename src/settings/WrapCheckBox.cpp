/*
 * Paints the check box in two parts, the indicator through the style and then the text, which the
 * painter wraps at word breaks within the width left beside it.
 */
#include "WrapCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void WrapCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString text = option.text;
  option.text.clear();
  QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
  option.rect = indicator;
  painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
  // Five pixels separate indicator and text.
  QRect textRect = rect().adjusted(indicator.right() + 5, 0, 0, 0);
  painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(),
                       isEnabled(), text, QPalette::WindowText);
}
