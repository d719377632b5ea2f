/*
 * Drives the About window with synthetic mouse events and a scripted platform, which records
 * opened addresses and runs a handler in place of a user while the dialog is modal. The tests
 * check that showing and hiding control the credits, that clicks close the window except on the
 * link, and that layout and credit texts keep their fixed values. Each test gets a fresh window,
 * but the scripted platform is shared between them.
 */
#include "TForm3.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "AboutCredits.h"
#include "ProjectInfo.h"
#include "ScriptedPlatform.h"

namespace {

using sonvia::scripted;

// sendEvent delivers at once and goes through event filters and on to parent widgets, so the
// effects of a click are there when this returns. The release reports no button as held, since the
// left one has just gone up.
void Click(QWidget* widget, QPoint at) {
  const QPointF local(at);
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

class TForm3Test : public ::testing::Test {
 protected:
  // Openings recorded by an earlier test would spoil the count in the link test.
  void SetUp() override {
    scripted().shellOpens.clear();
    scripted().onModal = nullptr;
  }
  // The handlers capture a test's local variables by reference and must not outlive it.
  void TearDown() override { scripted().onModal = nullptr; }
  TForm3 about_;
};

TEST_F(TForm3Test, EveryShowingRestartsTheCreditsFromBelow) {
  ScrollingCredits* credits = about_.ScrollingCredits1;
  const int start = credits->height() + credits->lineHeight();
  EXPECT_FALSE(credits->animated());
  scripted().onModal = [&](QDialog&) {
    EXPECT_TRUE(credits->animated());
    EXPECT_EQ(credits->position(), start);
    // Moves the credits well away from the start, so that the second showing proves a real reset.
    for (int i = 0; i < 30; ++i)
      credits->step();
  };
  scripted().ShowModal(about_);
  EXPECT_FALSE(credits->animated());
  // Hiding only stops the timer; the position stays where the steps left it.
  EXPECT_EQ(credits->position(), start - 30);
  scripted().onModal = [&](QDialog&) {
    EXPECT_TRUE(credits->animated());
    EXPECT_EQ(credits->position(), start);
  };
  scripted().ShowModal(about_);
  EXPECT_FALSE(credits->animated());
}

TEST_F(TForm3Test, ClickOnCreditsOrHeaderCloses) {
  // Label4 and Image2 have no event filter of their own, so their clicks close the window only by
  // passing up to Panel1.
  for (QWidget* target : std::initializer_list<QWidget*>{about_.ScrollingCredits1, about_.Panel1,
                                                         about_.Label4, about_.Image2}) {
    about_.show();
    // The same window is used in each round, so it must really be open again before the click can
    // prove anything.
    ASSERT_TRUE(about_.isVisible());
    Click(target, QPoint(5, 5));
    EXPECT_FALSE(about_.isVisible()) << target->objectName().toStdString();
    EXPECT_FALSE(about_.ScrollingCredits1->animated());
  }
}

TEST_F(TForm3Test, LinkOpensTheProjectPageAndLeavesTheWindowOpen) {
  const QString address = QString::fromLatin1(sonvia::kProjectAddress);
  EXPECT_EQ(about_.Label1->text(), QStringLiteral("» ") + address);
  about_.show();
  Click(about_.Label1, QPoint(5, 5));
  // Still being visible shows that the release did not travel on from Label1 to Panel1.
  EXPECT_TRUE(about_.isVisible());
  // The size is asserted because the next lines index the first entry.
  ASSERT_EQ(scripted().shellOpens.size(), 1u);
  EXPECT_EQ(scripted().shellOpens[0].first, address);
  EXPECT_EQ(scripted().shellOpens[0].second, QString());
  EXPECT_TRUE(about_.Label1->font().underline());
  EXPECT_EQ(about_.Label1->cursor().shape(), Qt::PointingHandCursor);
  about_.hide();
}

TEST_F(TForm3Test, WindowHasItsLayout) {
  EXPECT_EQ(about_.windowTitle(), QStringLiteral("Über Sonvia"));
  EXPECT_EQ(about_.size(), QSize(376, 331));
  // Equal minimum and maximum sizes mean the user cannot resize the window.
  EXPECT_EQ(about_.minimumSize(), about_.maximumSize());
  struct Place {
    QWidget* widget;
    QRect rect;
  };
  // Rectangles are relative to each widget's parent. The credits begin at 72, inside Bevel1's area
  // from 70 on, and are one pixel wider than the window.
  for (const Place& p :
       {Place{about_.Panel1, {0, 0, 376, 70}}, Place{about_.Image2, {0, 0, 70, 70}},
        Place{about_.Label5, {88, 20, 281, 17}}, Place{about_.Label4, {88, 35, 273, 13}},
        Place{about_.Label1, {224, 56, 148, 13}}, Place{about_.Bevel1, {0, 70, 376, 50}},
        Place{about_.ScrollingCredits1, {0, 72, 377, 257}}}) {
    EXPECT_EQ(p.widget->geometry(), p.rect) << p.widget->objectName().toStdString();
  }
  EXPECT_EQ(about_.Label5->text(), QStringLiteral("Sonvia von Quellbach 2006"));
  EXPECT_TRUE(about_.Label5->font().bold());
  EXPECT_EQ(about_.Label5->font().pointSize(), 10);
  EXPECT_EQ(about_.Label4->text(), QStringLiteral("Credits und Danksagungen"));
  EXPECT_FALSE(about_.Image2->pixmap().isNull());
  EXPECT_EQ(about_.Panel1->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST(AboutCreditsTest, FiftyLinesWithTheFixedTexts) {
  const QStringList lines = AboutCredits();
  // Stops on a wrong count, since the checks below index up to 49.
  ASSERT_EQ(lines.size(), 50);
  EXPECT_EQ(lines[0], QStringLiteral("&b&uSonvia"));
  EXPECT_EQ(lines[9],
            QStringLiteral("Sonvia ist ein On-The-Fly Audio-Converter für Windows XP und 2000."));
  EXPECT_EQ(lines[10],
            QStringLiteral("Es bietet die Möglichkeit ein oder mehrere Musikdateien in ein "));
  EXPECT_EQ(lines[15], QStringLiteral("WAV, MP3, OGG, WMA und AAC."));
  EXPECT_EQ(lines[21], QStringLiteral("&b&uProgrammierung"));
  EXPECT_EQ(lines[24], QStringLiteral("&b&uVielen Dank an"));
  EXPECT_EQ(lines[40], QStringLiteral("&b&uKontakt"));
  EXPECT_EQ(lines[41], QStringLiteral("Bitte senden Sie mir doch Feedback, Bugs und Kritik zu."));
  EXPECT_EQ(lines[48], QString(42, QLatin1Char('_')));
  EXPECT_EQ(lines[49], QString::fromLatin1(sonvia::kProjectAddress));
  for (int i : {2, 3, 6, 7, 8, 16, 17, 19, 20, 23, 36, 39, 42, 44, 45, 46}) {
    EXPECT_TRUE(lines[i].isEmpty()) << "line " << i + 1;
  }
  // These eleven lines follow the thanks heading at index 24; only their closing bracket is
  // checked.
  for (int i = 25; i <= 35; ++i) {
    EXPECT_TRUE(lines[i].endsWith(QLatin1Char(')'))) << "acknowledgement " << i + 1;
  }
}

}  // namespace
