/*
 * Checks the integer arithmetic of progress figures: the percent of one entry, its position in a
 * batch where each entry counts 100, and the overall percent.
 */
#include "ProgressMath.h"

#include <gtest/gtest.h>

namespace sonvia {
namespace {

TEST(ProgressMath, PercentTruncatesAndSurvivesAnUnknownLength) {
  EXPECT_EQ(PercentOf(4567, 10000), 45);
  EXPECT_EQ(PercentOf(9999, 10000), 99);
  EXPECT_EQ(PercentOf(12000, 10000), 120);
  EXPECT_EQ(PercentOf(5, 0), 0);
  EXPECT_EQ(PercentOf(5, -1), 0);
}

TEST(ProgressMath, TheBatchPositionCannotOverflow) {
  // One entry done and 45 percent of the next: 1 * 100 + 45 = 145 of 300.
  EXPECT_EQ(BatchPosition(1, 45, 300), 145);
  // A length tiny against its data gives a huge percent: clamped, never wrapped.
  const int huge = PercentOf(std::int64_t{1} << 40, 1);
  EXPECT_EQ(huge, 2147483647);
  EXPECT_EQ(BatchPosition(2, huge, 300), 300);
  // Narrowed to 32 bits this product would be -64 and give 136 instead of 300.
  EXPECT_EQ(BatchPosition(2, std::int64_t{huge} * 64, 300), 300);
  EXPECT_EQ(BatchPosition(0, -50, 300), 0);
}

TEST(ProgressMath, OverallRoundsHalvesToEven) {
  EXPECT_EQ(OverallPercent(2, 4), 0);     // 0.5
  EXPECT_EQ(OverallPercent(101, 2), 50);  // 50.5
  EXPECT_EQ(OverallPercent(103, 2), 52);  // 51.5
  EXPECT_EQ(OverallPercent(145, 3), 48);  // 48.33
  EXPECT_EQ(OverallPercent(5, 2), 2);     // 2.5
  EXPECT_EQ(OverallPercent(7, 2), 4);     // 3.5
  EXPECT_EQ(OverallPercent(45, 1), 45);
}

}  // namespace
}  // namespace sonvia
