/*
 * Shows the standard value with a mark behind it and reads the number back from marked or plain
 * text.
 */
#include "StandardSpinBox.h"

namespace {
const QString kMark = QStringLiteral(" (Standard)");
}  // namespace

void StandardSpinBox::setStandardValue(int value) {
  standard_ = value;
  // The shown text follows at once.
  const QSignalBlocker blocker(this);
  const int current = this->value();
  // Moving to another value and back makes the spin box rebuild its text; from the minimum it goes
  // by way of the maximum.
  setValue(current == minimum() ? maximum() : minimum());
  setValue(current);
}

int StandardSpinBox::LeadingNumber(const QString& text, bool* ok) {
  const QString trimmed = text.trimmed();
  qsizetype end = trimmed.startsWith(QLatin1Char('-')) ? 1 : 0;
  while (end < trimmed.size() && trimmed[end].isDigit())
    ++end;
  // "128 (Standard)" gives 128; without a leading number the string is empty and *ok becomes
  // false.
  return trimmed.left(end).toInt(ok);
}

QString StandardSpinBox::textFromValue(int value) const {
  const QString number = QString::number(value);
  return value == standard_ ? number + kMark : number;
}

int StandardSpinBox::valueFromText(const QString& text) const {
  bool ok = false;
  const int value = LeadingNumber(text, &ok);
  return ok ? value : minimum();
}

QValidator::State StandardSpinBox::validate(QString& input, int& pos) const {
  QString number = input;
  // QSpinBox would refuse the mark, so it checks a copy without it.
  if (number.endsWith(kMark)) number.chop(kMark.size());
  int numberPos = std::min(pos, static_cast<int>(number.size()));
  return QSpinBox::validate(number, numberPos);
}
