/*
 * Turns measured loudness and peaks into tag text, with number formatting that does not depend on
 * the locale.
 */
#include "LoudnessValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sonvia {

namespace {

constexpr double kReplayGainReference = -18.0;
constexpr double kR128Reference = -23.0;

// Fixed-point text independent of the locale (a window's locale may write "0,5").
std::string Fixed(double value, int decimals) {
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, r.ptr);
}

}  // namespace

double ReplayGainDb(double integratedLufs) {
  return kReplayGainReference - integratedLufs;
}

std::string ReplayGainText(double gainDb) {
  std::string text = Fixed(gainDb, 2);
  // A gain of -0.004 rounds to "-0.00"; dropping its minus here lets the next line make it
  // "+0.00".
  if (text == "-0.00") text = "0.00";
  if (text.front() != '-') text.insert(text.begin(), '+');
  return text + " dB";
}

std::string PeakText(double peak) {
  return Fixed(peak, 6);
}

int R128GainQ78(double integratedLufs) {
  // -14 LUFS gives (-23 + 14) * 256 = -2304, i.e. -9 dB. Clamping comes before the cast, so the
  // int stays within 16 bits.
  const double q78 = std::round((kR128Reference - integratedLufs) * 256.0);
  return static_cast<int>(std::clamp(q78, -32768.0, 32767.0));
}

std::string R128GainText(double integratedLufs) {
  return std::to_string(R128GainQ78(integratedLufs));
}

}  // namespace sonvia
