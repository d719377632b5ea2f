#pragma once

#include <QCheckBox>

// A check box whose text wraps onto further lines within its width.
class WrapCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit WrapCheckBox(QWidget* parent = nullptr) : QCheckBox(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
