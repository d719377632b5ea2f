#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Result.h"

namespace sonvia::enc {

// The command line of faac: [-q N | -b N] [--title T ...] -o OUTPUT INPUT ("-": standard input).
struct FaacOptions {
  bool help = false;
  int quality = 100;    // -q, 10..500
  int bitrateKbps = 0;  // -b; when not 0 it is used instead of the quality (-q after -b wins)
  std::vector<std::pair<std::string, std::string>> tags;  // FFmpeg metadata keys, in order
  std::string output;
  std::string input;
};

Result<FaacOptions> ParseFaacOptions(const std::vector<std::string>& args);

std::string FaacHelp();

}  // namespace sonvia::enc
