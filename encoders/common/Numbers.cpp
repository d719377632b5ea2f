/*
 * Strict number parsing, and the choice of the nearest value from a list, such as an encoder's
 * sample rates.
 */
#include "Numbers.h"

#include <charconv>
#include <cstdlib>
#include <vector>

namespace sonvia::enc {

std::optional<int> ParseInt(const std::string& text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The check of ptr refuses trailing text, as in "12x".
  if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

int Nearest(int value, std::span<const int> choices) {
  int best = choices.front();
  for (int c : choices) {
    const long distance = std::labs(static_cast<long>(c) - value);
    const long bestDistance = std::labs(static_cast<long>(best) - value);
    // For 46050, both 44100 and 48000 are 1950 away, and 48000 wins.
    if (distance < bestDistance || (distance == bestDistance && c > best)) best = c;
  }
  return best;
}

int NearestSampleRate(int rate, const int* supported) {
  // An empty list also returns rate, as Nearest needs at least one choice.
  if (supported == nullptr || supported[0] == 0) return rate;
  std::vector<int> rates;
  for (const int* r = supported; *r != 0; ++r)
    rates.push_back(*r);
  return Nearest(rate, rates);
}

}  // namespace sonvia::enc
