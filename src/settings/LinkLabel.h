#pragma once

#include <QLabel>

// A label drawn as a link (blue, underlined, hand pointer) that reports clicks. It takes no
// focus, so clicking it leaves the caret and selection of the focused edit alone.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
