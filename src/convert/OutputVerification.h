#pragma once

#include <string>

#include "Conversion.h"
#include "OutputWriters.h"

namespace sonvia {
class DecodeStream;
}

namespace sonvia::convert {

// The checks of the in-process formats' finished outputs: the reason (German) why an output
// cannot count as converted, empty when it can. stream: the source as its writer pulled it.

// A FLAC output decoded again gives exactly the PCM its writer was handed (the same rate,
// channels and bit depth, the same hash), and the MD5 in its stream info is that of its samples.
std::string VerifyFlac(const Conversion& conversion, const DecodeStream& stream,
                       const std::string& path, const Written& written);
// An ALAC output decoded again gives exactly the PCM its writer was handed.
std::string VerifyAlac(const Conversion& conversion, const DecodeStream& stream,
                       const std::string& path, const Written& written);
// An Opus output holds all the sound delivered, its pre-skip not counted.
std::string CheckOpusLength(const Conversion& conversion, const DecodeStream& stream,
                            const std::string& path, const Written& written);

}  // namespace sonvia::convert
