#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Result.h"

namespace sonvia::enc {

// The command line of sonvia-mp2, in lame's manner:
//   [-b N | -v [-V N] [-B N]] [-m m|s] [-q N] [--tt T ...] INPUT OUTPUT   (INPUT "-": stdin)
struct Mp2Options {
  bool help = false;
  bool vbr = false;       // -v, or any -V
  int bitrateKbps = 192;  // -b: CBR bitrate, moved to the nearest one the stream can take
  int vbrQuality = 50;    // -V: 1 (smallest) .. 99 (best)
  int maxVbrKbps = 0;     // -B: accepted, see Mp2Encoder.h
  char channelMode = 0;   // -m: 'm' mono, 's' stereo, 0 as the source (mono stays mono)
  int quality = -1;       // -q 0..9: accepted and ignored
  std::vector<std::pair<std::string, std::string>> tags;  // ID3v2 frame id, text, in order
  std::string input;
  std::string output;
};

Result<Mp2Options> ParseMp2Options(const std::vector<std::string>& args);

std::string Mp2Help();

}  // namespace sonvia::enc
