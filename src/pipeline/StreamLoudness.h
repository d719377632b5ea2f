#pragma once
// The loudness meter of a decode stream: what the stream delivers, measured as it is read.

#include <optional>
#include <string>

#include "DecodeStream.h"
#include "LoudnessMeter.h"

namespace sonvia {

// A meter for the sound the stream delivers (its rate, channels, sample format and channel
// mask); none when the meter cannot be made.
std::optional<LoudnessMeter> MeterFor(const DecodeStream& stream);

// Decodes the file at path to its end and measures it; none when it cannot be decoded whole.
// (An album's track that is not converted again can be measured so, without encoding.)
std::optional<LoudnessMeter> MeasureFile(const std::string& path);

}  // namespace sonvia
