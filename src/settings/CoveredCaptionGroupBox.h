#pragma once

#include <QGroupBox>

// A group box whose caption is covered by a control lying on its top edge: the caption keeps
// its place and text but is not drawn, nor is the frame under that control, so the covering
// control shows on a clean background.
class CoveredCaptionGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit CoveredCaptionGroupBox(QWidget* parent = nullptr) : QGroupBox(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};
