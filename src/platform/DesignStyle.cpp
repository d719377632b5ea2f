/*
 * Draws and measures group boxes in its own way and widens the text field of drop-down lists;
 * everything else goes on to QProxyStyle. drawComplexControl and subControlRect both take the
 * caption's place from CaptionRect, so what is painted and what Qt is told about the label agree.
 * ApplyDesignStyle puts one shared style object on the widgets concerned.
 */
#include "DesignStyle.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

namespace sonvia {
namespace {

constexpr int kCaptionLeft = 6;     // where the caption's cleared gap in the frame starts
constexpr int kCaptionPadding = 2;  // gap on either side of the caption text
constexpr int kArrowRoom = 16;      // of a drop-down list, at its right edge

// Null for another kind of option and for a group box with a check box; callers then leave the
// work to the base style.
const QStyleOptionGroupBox* PlainGroupBox(const QStyleOptionComplex* option) {
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  return box && !(box->subControls & QStyle::SC_GroupBoxCheckBox) ? box : nullptr;
}

QRect CaptionRect(const QStyleOptionGroupBox& box) {
  // The null rectangle tells the drawing code that there is no caption and the top line needs no
  // gap.
  if (box.text.isEmpty()) return {};
  const int width = box.fontMetrics.horizontalAdvance(box.text) + 2 * kCaptionPadding;
  return QRect(box.rect.left() + kCaptionLeft, box.rect.top(), width, box.fontMetrics.height());
}

// An etched frame like the classic desktop's: a dark line with a light one inside, the top
// edge left open where the caption is.
void DrawEtchedFrame(QPainter& painter, const QStyleOptionGroupBox& box, const QRect& caption) {
  const QRect frame = box.rect.adjusted(0, DesignStyle::GroupBoxFrameTop(box.fontMetrics), -1, -1);
  const QColor window = box.palette.color(QPalette::Window);
  const QColor colours[] = {window.darker(135), box.palette.color(QPalette::Light)};
  for (int i = 0; i < 2; ++i) {
    // Both rectangles have the same size, the light one lying a pixel further right and down. In a
    // box with columns 0 to 99 the dark one spans 0 to 97 and the light one 1 to 98.
    const QRect r = frame.adjusted(i, i, i - 1, i - 1);
    painter.setPen(colours[i]);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.drawLine(r.topRight(), r.bottomRight());
    if (caption.isNull()) {
      painter.drawLine(r.topLeft(), r.topRight());
    } else {
      // Leaves out just the caption's columns: with the caption at 6 to 59, the line stops at 5
      // and goes on at 60.
      painter.drawLine(r.topLeft(), QPoint(caption.left() - 1, r.top()));
      painter.drawLine(QPoint(caption.right() + 1, r.top()), r.topRight());
    }
  }
}

}  // namespace

int DesignStyle::GroupBoxFrameTop(const QFontMetrics& metrics) {
  // Half the caption's height puts the line through the middle of the text: a height of 17 gives
  // row 8.
  return metrics.height() / 2;
}

void DesignStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const {
  const QStyleOptionGroupBox* box = control == CC_GroupBox ? PlainGroupBox(option) : nullptr;
  if (!box) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  painter->save();
  const QRect caption = CaptionRect(*box);
  DrawEtchedFrame(*painter, *box, caption);
  if (!caption.isNull()) {
    proxy()->drawItemText(painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                          box->state & State_Enabled, box->text, QPalette::WindowText);
  }
  painter->restore();
}

QRect DesignStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl subControl, const QWidget* widget) const {
  if (control == CC_ComboBox && subControl == SC_ComboBoxEditField) {
    QRect field = QProxyStyle::subControlRect(control, option, subControl, widget);
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // An editable list keeps the base style's field. Otherwise the right edge can only move
    // outwards: in a list ending at column 99 it becomes at least 83.
    if (combo && !combo->editable) {
      field.setRight(std::max(field.right(), option->rect.right() - kArrowRoom));
    }
    return field;
  }
  const QStyleOptionGroupBox* box = control == CC_GroupBox ? PlainGroupBox(option) : nullptr;
  if (!box) return QProxyStyle::subControlRect(control, option, subControl, widget);
  switch (subControl) {
    case SC_GroupBoxLabel:
      return CaptionRect(*box);
    case SC_GroupBoxContents:
      // Contents start below the whole caption, not at the frame line: for a height of 17 that is
      // row 17, while the frame's top is at row 8.
      return box->rect.adjusted(2, std::max(box->fontMetrics.height(), 2), -2, -2);
    default:
      return box->rect;
  }
}

void ApplyDesignStyle(QWidget& window) {
  // setStyle does not take ownership, so the style needs a parent that lives as long as the
  // widgets using it.
  auto* style = new DesignStyle;  // owned by window
  style->setParent(&window);
  // findChildren also searches nested widgets, but finds only those that exist now, so call this
  // after the window's controls are made.
  for (QGroupBox* box : window.findChildren<QGroupBox*>())
    box->setStyle(style);
  for (QComboBox* combo : window.findChildren<QComboBox*>())
    combo->setStyle(style);
}

}  // namespace sonvia
