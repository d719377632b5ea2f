/*
 * Pins how a measured loudness or peak becomes a gain and a text, with fixed numbers and no meter.
 * ReplayGain refers to -18 LUFS and the R128 gain to -23 LUFS, so -23 LUFS gives +5 dB in one and
 * 0 in the other.
 */
#include "LoudnessValues.h"

#include <gtest/gtest.h>

#include <clocale>

namespace sonvia {
namespace {

TEST(LoudnessValues, ReplayGainTextHasSignTwoDecimalsAndUnit) {
  struct Case {
    double gain;
    const char* text;
  };
  // -0.004 rounds to zero and has to lose its minus sign as well.
  for (const Case& c :
       {Case{-7.234, "-7.23 dB"}, Case{5.0, "+5.00 dB"}, Case{0.0, "+0.00 dB"},
        Case{-0.004, "+0.00 dB"}, Case{12.345678, "+12.35 dB"}, Case{-25.5, "-25.50 dB"}}) {
    EXPECT_EQ(ReplayGainText(c.gain), c.text) << c.gain;
  }
  EXPECT_DOUBLE_EQ(ReplayGainDb(-23.0), 5.0);
  EXPECT_DOUBLE_EQ(ReplayGainDb(-10.77), -7.23);
}

TEST(LoudnessValues, PeakTextHasSixDecimals) {
  EXPECT_EQ(PeakText(0.98855349), "0.988553");
  EXPECT_EQ(PeakText(1.0), "1.000000");
  EXPECT_EQ(PeakText(1.2345678), "1.234568");  // a true peak may pass full scale
}

TEST(LoudnessValues, TextsIgnoreTheLocale) {
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because the next setlocale may overwrite the text that before points to.
  const std::string saved = before != nullptr ? before : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  EXPECT_EQ(ReplayGainText(-7.234), "-7.23 dB");
  EXPECT_EQ(PeakText(0.5), "0.500000");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(LoudnessValues, R128GainIsQ78RelativeToMinus23Lufs) {
  struct Case {
    double lufs;
    int q78;
  };
  // One step is 1/256 dB. Just over half a step below -23 rounds to 1; -200 LUFS would need 177 *
  // 256 = 45312 and stops at 32767.
  for (const Case& c :
       {Case{-23.0, 0}, Case{-18.0, -1280}, Case{-30.5, 1920}, Case{-23.0 - 1.0 / 512 - 1e-9, 1},
        Case{-14.2, -2253}, Case{-200, 32767}, Case{200, -32768}}) {
    EXPECT_EQ(R128GainQ78(c.lufs), c.q78) << c.lufs;
  }
  EXPECT_EQ(R128GainText(-30.5), "1920");
  EXPECT_EQ(R128GainText(-18.0), "-1280");
}

}  // namespace
}  // namespace sonvia
