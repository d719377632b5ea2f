#pragma once

#include <optional>
#include <span>
#include <string>

namespace sonvia::enc {

// A whole decimal number within [min, max], the whole text and nothing else.
std::optional<int> ParseInt(const std::string& text, int min, int max);

// The entry of choices nearest to value; of two equally near, the larger. choices not empty.
int Nearest(int value, std::span<const int> choices);

// The sample rate of a zero-terminated list (as AVCodec::supported_samplerates) nearest to rate;
// rate itself when the list is null.
int NearestSampleRate(int rate, const int* supported);

}  // namespace sonvia::enc
