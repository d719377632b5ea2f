#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "CommandLine.h"

#include "Conversion.h"
#include "ConversionProgress.h"

namespace sonvia {
class DecodeStream;
}

namespace sonvia::convert {

// How writing an output file ended.
struct Written {
  bool ok = false;
  bool cancelled = false;
  std::string reason;        // German, when not ok
  std::string pcmHash = {};  // lossless writers: 128-bit hash of the PCM handed to the encoder
};

// The three ways an output is written, each pulling the stream to its end (or a stop).
Written WriteWav(DecodeStream& stream, const std::string& path, ConversionProgress& progress,
                 const std::stop_token& stop);
// args: the encoder's command line, program first, naming outputPath as its output.
Written WriteThroughEncoder(const std::vector<CommandArg>& args, const std::string& outputPath,
                            DecodeStream& stream, ConversionProgress& progress,
                            const std::stop_token& stop);
Written WriteWma(const Conversion& conversion, DecodeStream& stream, const std::string& path,
                 ConversionProgress& progress, const std::stop_token& stop);

}  // namespace sonvia::convert
