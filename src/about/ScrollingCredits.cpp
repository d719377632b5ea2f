/*
 * Shows credit lines that move up with a timer. setLines parses the markup once, so painting works
 * on ready texts and flags. All movement goes through position_, the top of the first line:
 * setAnimated puts it below the bottom edge, each timeout lowers it in step, and paintEvent places
 * line i at position_ plus i line heights.
 */
#include "ScrollingCredits.h"

#include <QMouseEvent>
#include <QPainter>

ScrollingCredits::Line ScrollingCredits::ParseLine(const QString& line) {
  Line parsed;
  QStringView rest(line);
  // Marks are taken in either order until something else comes: "&u&bKontakt" gives "Kontakt" with
  // both flags, while "&x" is kept as text.
  for (;;) {
    if (rest.startsWith(u"&b")) {
      parsed.bold = true;
    } else if (rest.startsWith(u"&u")) {
      parsed.underline = true;
    } else {
      break;
    }
    rest = rest.mid(2);
  }
  parsed.text = rest.toString();
  return parsed;
}

ScrollingCredits::ScrollingCredits(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, &ScrollingCredits::step);
}

void ScrollingCredits::setLines(const QStringList& lines) {
  lines_ = lines;
  parsed_.clear();
  for (const QString& line : lines)
    parsed_.append(ParseLine(line));
  update();
}

void ScrollingCredits::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

void ScrollingCredits::setBorderColor(const QColor& color) {
  border_ = color;
  update();
}

void ScrollingCredits::setBorderVisible(bool visible) {
  borderVisible_ = visible;
  update();
}

int ScrollingCredits::lineHeight() const {
  return fontMetrics().height();
}

void ScrollingCredits::setAnimated(bool animated) {
  // A second start while running must not throw the lines back to the bottom.
  if (animated == this->animated()) return;
  if (!animated) {
    timer_.stop();
    return;
  }
  position_ = height() + lineHeight();
  timer_.start();
  update();
}

void ScrollingCredits::step() {
  --position_;
  // With 4 lines of 15 pixels, -60 is still kept and the next step wraps to height(), one line
  // higher than a fresh start.
  if (position_ < -(static_cast<int>(parsed_.size()) * lineHeight())) position_ = height();
  update();
}

QFont ScrollingCredits::FontFor(const Line& line) const {
  QFont f = font();
  f.setBold(line.bold);
  f.setUnderline(line.underline);
  return f;
}

void ScrollingCredits::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  painter.setPen(palette().color(QPalette::WindowText));
  const int height = lineHeight();
  for (int i = 0; i < parsed_.size(); ++i) {
    const int top = position_ + i * height;
    if (top + height < 0 || top > this->height()) continue;
    painter.setFont(FontFor(parsed_[i]));
    painter.drawText(QRect(0, top, width(), height), Qt::AlignHCenter | Qt::AlignTop,
                     parsed_[i].text);
  }
  if (borderVisible_) {
    painter.setPen(border_);
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so it is
    // shrunk to stay visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void ScrollingCredits::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  // The widget also gets the release when the mouse was dragged off it, and that is no click.
  if (rect().contains(event->position().toPoint())) emit clicked();
}
