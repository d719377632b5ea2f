// Every text of the three windows shows whole in the system font: measured with each widget's
// own font metrics against the rectangle its style draws the text in.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

#include "AppFixture.h"
#include "CoveredCaptionGroupBox.h"
#include "TForm2.h"
#include "TForm3.h"
#include "WrapCheckBox.h"

namespace sonvia::test {
namespace {

// A text, the rectangle it is drawn in, and the flags it is drawn with.
struct Placed {
  QWidget* widget;
  QString text;
  QRect rect;
  int flags;
  QFontMetrics metrics;
};

QString NameOf(QWidget* w) {
  return w->objectName().isEmpty() && w->parentWidget()
             ? w->parentWidget()->objectName() + QStringLiteral("/") + w->metaObject()->className()
             : w->objectName();
}

// Why the text does not fit, or an empty text.
QString Misfit(const Placed& p) {
  const QFontMetrics& fm = p.metrics;
  const QRect logical = fm.boundingRect(p.rect, p.flags, p.text);
  // The font's ascent and descent hold room that no glyph of this text inks.
  const QRect ink = fm.tightBoundingRect(p.text);
  const int spareTop = std::max(0, fm.ascent() + ink.top());
  const int spareBottom = std::max(0, fm.descent() - ink.bottom() - 1);
  QStringList why;
  if (logical.left() < p.rect.left() || logical.right() > p.rect.right()) {
    why << QStringLiteral("needs %1 px wide, has %2").arg(logical.width()).arg(p.rect.width());
  }
  if (logical.top() + spareTop < p.rect.top() || logical.bottom() - spareBottom > p.rect.bottom()) {
    why << QStringLiteral("needs %1 px high, has %2")
               .arg(logical.height() - spareTop - spareBottom)
               .arg(p.rect.height());
  }
  return why.join(QStringLiteral("; "));
}

int Plain(Qt::Alignment a) {
  return static_cast<int>(a) | Qt::TextSingleLine;
}

void AddLabel(QLabel* label, std::vector<Placed>& out) {
  if (label->text().isEmpty() || !label->pixmap().isNull()) return;
  const int m = label->margin();
  const QRect rect = label->contentsRect().adjusted(m, m, -m, -m);
  const int wrap = label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
  out.push_back({label, label->text(), rect, static_cast<int>(label->alignment()) | wrap,
                 label->fontMetrics()});
}

void AddPushButton(QPushButton* button, std::vector<Placed>& out) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  QRect rect = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  if (!option.icon.isNull()) rect.adjust(option.iconSize.width() + 4, 0, 0, 0);
  out.push_back({button, button->text(), rect, Plain(Qt::AlignCenter) | Qt::TextShowMnemonic,
                 button->fontMetrics()});
}

void AddCheckOrRadio(QAbstractButton* button, std::vector<Placed>& out) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
  if (qobject_cast<WrapCheckBox*>(button)) {
    const QRect indicator =
        button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button);
    out.push_back({button, button->text(), button->rect().adjusted(indicator.right() + 5, 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, button->fontMetrics()});
    return;
  }
  const QRect rect = button->style()->subElementRect(
      radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
  out.push_back({button, button->text(), rect,
                 Plain(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextShowMnemonic,
                 button->fontMetrics()});
}

void AddGroupCaption(QGroupBox* group, std::vector<Placed>& out) {
  if (group->title().isEmpty() || qobject_cast<CoveredCaptionGroupBox*>(group)) return;
  QStyleOptionGroupBox option;
  option.initFrom(group);
  option.text = group->title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.textAlignment = group->alignment();
  QRect rect =
      group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
  rect = rect.intersected(group->rect());
  out.push_back(
      {group, group->title(), rect, Plain(Qt::AlignLeft | Qt::AlignVCenter), group->fontMetrics()});
}

void AddComboItems(QComboBox* combo, std::vector<Placed>& out) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  // The closed list draws its text a pixel inside the edit field.
  const QRect rect =
      combo->style()
          ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
          .adjusted(1, 0, -1, 0);
  for (int i = 0; i < combo->count(); ++i) {
    out.push_back({combo, combo->itemText(i), rect, Plain(Qt::AlignLeft | Qt::AlignVCenter),
                   combo->fontMetrics()});
  }
}

// The texts of the shown widgets inside window.
std::vector<Placed> TextsOf(QWidget* window) {
  std::vector<Placed> texts;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) AddLabel(label, texts);
    if (auto* button = qobject_cast<QPushButton*>(w)) AddPushButton(button, texts);
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      AddCheckOrRadio(static_cast<QAbstractButton*>(w), texts);
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) AddGroupCaption(group, texts);
    if (auto* combo = qobject_cast<QComboBox*>(w)) AddComboItems(combo, texts);
  }
  return texts;
}

// The row of a group box's top frame line, as drawn: the first row that differs from the
// background near the right edge, where no control lies.
int FrameLineRow(QGroupBox& group) {
  const QImage image = group.grab().toImage();
  const int x = image.width() - 4;
  for (int y = 1; y < image.height() / 2; ++y) {
    if (image.pixel(x, y) != image.pixel(x, 0)) return y;
  }
  ADD_FAILURE() << group.objectName().toStdString() << " shows no frame line";
  return 0;
}

class TextFit : public AppTest {
 protected:
  // Shows every view of the three windows in turn (the main window with the list and with the
  // tag table, each settings tab, the About window) and runs check on it.
  void InEveryView(const std::function<void(QWidget* window, const QString& view)>& check) {
    const auto settle = [] { QCoreApplication::processEvents(); };
    settle();
    check(f1(), QStringLiteral("main window"));
    f1()->BitBtn7->click();
    settle();
    check(f1(), QStringLiteral("main window, tags"));
    f2()->show();
    for (int tab = 0; tab < f2()->PageControl1->count(); ++tab) {
      f2()->PageControl1->setCurrentIndex(tab);
      settle();
      check(f2(), f2()->PageControl1->tabText(tab));
    }
    f3()->show();
    settle();
    check(f3(), QStringLiteral("About"));
  }
};

TEST_F(TextFit, EveryTextOfTheThreeWindowsShowsWhole) {
  int checked = 0;
  InEveryView([&](QWidget* window, const QString& view) {
    for (const Placed& p : TextsOf(window)) {
      ++checked;
      const QString why = Misfit(p);
      EXPECT_TRUE(why.isEmpty()) << view.toStdString() << " " << NameOf(p.widget).toStdString()
                                 << " \"" << p.text.toStdString() << "\": " << why.toStdString();
    }
  });
  EXPECT_GT(checked, 200);
  // Nine tabs are more than one row of 457 pixels holds: the bar scrolls, and every title shows
  // whole on its tab, the chosen one in view.
  QTabBar* bar = f2()->PageControl1->tabBar();
  EXPECT_EQ(bar->elideMode(), Qt::ElideNone);
  for (int tab = 0; tab < bar->count(); ++tab) {
    f2()->PageControl1->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    const QRect shown = bar->tabRect(tab);
    EXPECT_GE(shown.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(tab)))
        << bar->tabText(tab).toStdString();
    EXPECT_TRUE(bar->rect().contains(shown.center())) << bar->tabText(tab).toStdString();
  }
}

// The controls in a group box lie below its caption and its frame's top line, which they would
// hide; the line under the header band runs along the band's top edge, above every caption.
TEST_F(TextFit, ControlsKeepClearOfGroupCaptionsAndFrameLines) {
  InEveryView([&](QWidget* window, const QString& view) {
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
      if (!group->isVisibleTo(window)) continue;
      const int lineBottom = FrameLineRow(*group) + 1;  // with its light twin
      for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_GT(child->geometry().top(), lineBottom)
            << view.toStdString() << " " << NameOf(child).toStdString();
      }
    }
  });
  const QImage band = f1()->Bevel1->grab().toImage();
  ASSERT_EQ(band.height(), 16);
  const QRgb background = band.pixel(300, 8);
  EXPECT_NE(band.pixel(300, 0), background) << "the line is drawn on the top edge";
  for (int y = 1; y < band.height(); ++y)
    EXPECT_EQ(band.pixel(300, y), background) << "row " << y << " of the band";
  EXPECT_LT(f1()->Bevel1->geometry().top(), f1()->GroupBox1->geometry().top());
}

}  // namespace
}  // namespace sonvia::test
