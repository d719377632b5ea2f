#pragma once

#include <stop_token>
#include <string>

#include "Conversion.h"
#include "ConversionProgress.h"
#include "OutputWriters.h"

namespace sonvia {
class DecodeStream;
}

namespace sonvia::convert {

// The formats written in-process by FFmpeg's encoders and muxers, each pulling the stream to
// its end (or a stop), with the six tag cells in the container's own tags. The lossless ones
// hash the PCM they hand the encoder (Written::pcmHash) for the output check.
Written WriteFlac(const Conversion& conversion, DecodeStream& stream, const std::string& path,
                  ConversionProgress& progress, const std::stop_token& stop);
Written WriteOpus(const Conversion& conversion, DecodeStream& stream, const std::string& path,
                  ConversionProgress& progress, const std::stop_token& stop);
Written WriteAlac(const Conversion& conversion, DecodeStream& stream, const std::string& path,
                  ConversionProgress& progress, const std::stop_token& stop);

}  // namespace sonvia::convert
