/*
 * Checks the number helpers at their limits: parsing within a range, the nearest entry of a list,
 * and the nearest sample rate.
 */
#include <gtest/gtest.h>

#include "Numbers.h"

namespace sonvia::enc {
namespace {

TEST(ParseInt, AcceptsOnlyWholeNumbersInRange) {
  EXPECT_EQ(ParseInt("128", 1, 500), 128);
  EXPECT_EQ(ParseInt("10", 10, 500), 10);
  EXPECT_EQ(ParseInt("500", 10, 500), 500);
  // 9 and 501 lie just outside the range, 99999999999 exceeds a 32-bit int, and the rest are not
  // plain whole numbers.
  for (const char* bad : {"", "9", "501", "12x", " 12", "1.5", "-", "abc", "99999999999"}) {
    EXPECT_EQ(ParseInt(bad, 10, 500), std::nullopt) << bad;
  }
}

TEST(Nearest, PicksTheClosestAndTheLargerOnATie) {
  const int choices[] = {32, 48, 56, 64, 80, 96};
  EXPECT_EQ(Nearest(50, choices), 48);
  EXPECT_EQ(Nearest(60, choices), 64);  // tie between 56 and 64
  EXPECT_EQ(Nearest(1, choices), 32);
  EXPECT_EQ(Nearest(1000, choices), 96);
  EXPECT_EQ(Nearest(80, choices), 80);
}

TEST(NearestSampleRate, UsesTheCodecList) {
  // The list ends with 0. Rates outside it move to its lowest or highest entry, and a null list
  // leaves the rate unchanged.
  const int rates[] = {48000, 44100, 32000, 24000, 22050, 16000, 0};
  EXPECT_EQ(NearestSampleRate(8000, rates), 16000);
  EXPECT_EQ(NearestSampleRate(11025, rates), 16000);
  EXPECT_EQ(NearestSampleRate(96000, rates), 48000);
  EXPECT_EQ(NearestSampleRate(44100, rates), 44100);
  EXPECT_EQ(NearestSampleRate(12345, nullptr), 12345);
}

}  // namespace
}  // namespace sonvia::enc
