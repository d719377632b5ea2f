#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

// Credit lines scrolling upward in a loop, one pixel per step. A line may start with markup
// for the whole line: "&b" bold, "&u" underlined.
class ScrollingCredits : public QWidget {
  Q_OBJECT

 public:
  struct Line {
    QString text;
    bool bold = false;
    bool underline = false;
  };
  // The line without its markup, and the markup's effect.
  static Line ParseLine(const QString& line);

  explicit ScrollingCredits(QWidget* parent = nullptr);

  void setLines(const QStringList& lines);
  const QStringList& lines() const { return lines_; }

  void setBackgroundColor(const QColor& color);
  void setBorderColor(const QColor& color);
  void setBorderVisible(bool visible);

  void setStepInterval(int milliseconds) { timer_.setInterval(milliseconds); }
  int stepInterval() const { return timer_.interval(); }

  // Starting puts the first line just below the bottom edge; stopping leaves the lines still.
  void setAnimated(bool animated);
  bool animated() const { return timer_.isActive(); }

  // Pixels from the control's top to the top of the first line.
  int position() const { return position_; }
  int lineHeight() const;
  // One step: up by one pixel, back to the bottom once the last line has left the top.
  void step();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QFont FontFor(const Line& line) const;

  QStringList lines_;
  QList<Line> parsed_;
  QColor background_ = Qt::white;
  QColor border_ = Qt::white;
  bool borderVisible_ = false;
  QTimer timer_;
  int position_ = 0;
};
