#pragma once

#include <QSpinBox>

// A spin box that marks its standard value as the lists do: "128 (Standard)". Typing the number
// alone is enough.
class StandardSpinBox : public QSpinBox {
  Q_OBJECT
  Q_PROPERTY(int standardValue READ standardValue WRITE setStandardValue)

 public:
  explicit StandardSpinBox(QWidget* parent = nullptr) : QSpinBox(parent) {}

  int standardValue() const { return standard_; }
  void setStandardValue(int value);

  // The number a text of such a spin box begins with; none: false in *ok.
  static int LeadingNumber(const QString& text, bool* ok);

 protected:
  QString textFromValue(int value) const override;
  int valueFromText(const QString& text) const override;
  QValidator::State validate(QString& input, int& pos) const override;

 private:
  int standard_ = 0;
};
