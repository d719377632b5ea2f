#pragma once

#include <string>
#include <vector>

#include "CommandLine.h"

namespace sonvia {

// The tag texts of one row of the tag table, as the user last edited them.
struct TagTexts {
  std::string artist, title, album, genre, year, track;
};

// MP3 (and MP2) settings. mode: 0 CBR, 1 ABR, 2 VBR; channelIndex: 0 m, 1 s, 2 j, 3 f, 4 d.
struct Mp3Options {
  std::string program = "lame.exe";
  int mode = 0;
  int cbrKbps = 0;
  int abrKbps = 0;
  int vbrQuality = 0;
  int maxVbrKbps = 0;
  int channelIndex = 0;
  int qualityIndex = 0;
};

// The track number an encoder is given: the cell as it stands when its number (before a "/")
// is 1 or more, else empty (no track number is written for 0 or none).
std::string TrackArgument(const std::string& track);
// The year lame and the Layer II program are given: their ID3v2.3 TYER takes four digits, so a
// full date ("2024-05-17") gives its year; any other text stays as it is.
std::string YearArgument(const std::string& year);

// program, --ignore-tag-errors, mode arguments, -m letter, -q, the six tags (the year by
// YearArgument, the track by TrackArgument), "-", output path.
std::vector<CommandArg> Mp3Arguments(const Mp3Options& options, const TagTexts& tags,
                                     const std::string& outPath);

// Ogg Vorbis settings. mode: 0 quality, 1 min/max bitrate, 2 CBR; quality is the slider 0..100;
// channelIndex 0 asks for a mono mix.
struct OggOptions {
  int mode = 0;
  int quality = 0;
  int minKbps = 0, maxKbps = 0, cbrKbps = 0;
  int channelIndex = 0;
};

// oggenc, [--downmix], the six tags (the track by TrackArgument), mode arguments, -o output
// path, "-".
std::vector<CommandArg> OggArguments(const OggOptions& options, const TagTexts& tags,
                                     const std::string& outPath);

// The slider value divided by ten: "4" for 40, "4.5" for 45, always with "." as separator.
std::string OggQualityText(int sliderValue);

// AAC settings. mode: 0 quality (10..500), else average bitrate; outFormatIndex: 0 .aac (no
// tags), 1 .mp4, 2 .m4a, 3 .m4b.
struct AacOptions {
  int mode = 0;
  int quality = 0;
  int abrKbps = 0;
  int outFormatIndex = 0;
};

// faac, -q or -b, the six tags for MP4 containers only (the track by TrackArgument), -o output
// path, "-".
std::vector<CommandArg> AacArguments(const AacOptions& options, const TagTexts& tags,
                                     const std::string& outPath);

}  // namespace sonvia
