/*
 * Tests the markup parser with a table of lines and the scrolling on a widget that is never shown.
 * Most movement is checked by calling step() directly, which gives exact positions; one test runs
 * the event loop to see the timer do the same. Expected positions are computed from the widget's
 * height of 257 and its line height, so they hold for whatever font is in use.
 */
#include "ScrollingCredits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

namespace {

struct MarkupCase {
  const char* line;
  const char* text;
  bool bold;
  bool underline;
};
// Lets GoogleTest name a failing case by its line instead of dumping the struct's bytes.
void PrintTo(const MarkupCase& c, std::ostream* os) {
  *os << '"' << c.line << '"';
}

class MarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, MarkupIsAppliedNotShown) {
  auto line = ScrollingCredits::ParseLine(QString::fromUtf8(GetParam().line));
  EXPECT_EQ(line.text, QString::fromUtf8(GetParam().text));
  EXPECT_EQ(line.bold, GetParam().bold);
  EXPECT_EQ(line.underline, GetParam().underline);
}

// Covers both orders of the marks, each mark alone, a mark in mid-text and an unknown one, which
// both stay as text, and the empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTest,
    ::testing::Values(MarkupCase{"&b&uSonvia", "Sonvia", true, true},
                      MarkupCase{"&u&bKontakt", "Kontakt", true, true},
                      MarkupCase{"&bFett", "Fett", true, false},
                      MarkupCase{"&uUnter", "Unter", false, true},
                      MarkupCase{"Text &b mitten", "Text &b mitten", false, false},
                      MarkupCase{"&x", "&x", false, false}, MarkupCase{"", "", false, false}));

class ScrollingCreditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The height has to be set before a start, since setAnimated reads it. The empty third line
    // still takes up a full line height.
    credits_.resize(377, 257);
    credits_.setLines({"&bEins", "Zwei", "", "Vier"});
  }
  ScrollingCredits credits_;
};

TEST_F(ScrollingCreditsTest, StartsBelowTheBottomEdgeAndMovesUpOnePixelPerStep) {
  EXPECT_FALSE(credits_.animated());
  credits_.setAnimated(true);
  EXPECT_TRUE(credits_.animated());
  EXPECT_EQ(credits_.stepInterval(), 50);
  const int start = 257 + credits_.lineHeight();
  EXPECT_EQ(credits_.position(), start);
  // No events are processed in this test, so the running timer adds no steps and the count is
  // exact.
  credits_.step();
  credits_.step();
  EXPECT_EQ(credits_.position(), start - 2);
  credits_.setAnimated(false);
  EXPECT_FALSE(credits_.animated());
  EXPECT_EQ(credits_.position(), start - 2);  // stopped lines stay where they are
  credits_.setAnimated(true);
  EXPECT_EQ(credits_.position(), start);  // every start begins from below again
}

TEST_F(ScrollingCreditsTest, WrapsToTheBottomOnceTheLastLineHasLeftTheTop) {
  credits_.setAnimated(true);
  // With a line height of 15 this is -60, reached from 272 after 332 steps. One more step gives
  // -61, which wraps to 257.
  const int lastLineGone = -4 * credits_.lineHeight();
  while (credits_.position() > lastLineGone)
    credits_.step();
  EXPECT_EQ(credits_.position(), lastLineGone);  // the last line's bottom is at the top edge
  credits_.step();
  EXPECT_EQ(credits_.position(), 257);
}

TEST_F(ScrollingCreditsTest, TimerStepsWhileAnimated) {
  credits_.setStepInterval(5);
  credits_.setAnimated(true);
  const int start = credits_.position();
  QElapsedTimer clock;
  clock.start();
  // The timer fires only while events are processed. The loop ends at the first movement, or after
  // five seconds so that a dead timer fails the test instead of hanging it.
  while (credits_.position() == start && clock.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_LT(credits_.position(), start);
}

TEST_F(ScrollingCreditsTest, ClickReportsIt) {
  int clicks = 0;
  QObject::connect(&credits_, &ScrollingCredits::clicked, [&] { ++clicks; });
  // The point lies inside the 377 x 257 widget, as the click check demands. A release alone is
  // enough.
  const QPointF at(100, 100);
  QMouseEvent release(QEvent::MouseButtonRelease, at, credits_.mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&credits_, &release);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
