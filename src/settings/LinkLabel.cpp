/*
 * Turns a left click that is both pressed and released over the label into the clicked signal.
 */
#include "LinkLabel.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  setPalette(p);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  // Accepting the press makes Qt send the matching release here, wherever the pointer is by then.
  if (event->button() == Qt::LeftButton) event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  if (rect().contains(event->position().toPoint())) emit clicked();
}
