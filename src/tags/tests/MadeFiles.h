#pragma once
// Audio files made for the tests with the real tools (ffmpeg, lame, oggenc, faac, sonvia-mp2),
// and what ffmpeg and ffprobe see in them.

#include <map>
#include <string>
#include <vector>

#include "TempFile.h"

namespace sonvia::testing {

// The six texts the made files are tagged with, umlauts included.
struct SixTexts {
  std::string artist = "Motörhead";
  std::string title = "Grüße aus Köln";
  std::string album = "Äpfel & Birnen";
  std::string genre = "Rock";
  std::string year = "2004";
  std::string track = "3";
};

// ffmpeg's "-metadata key=value" options for the six texts (date "2004-05-01", track "3/12").
std::vector<std::string> FfmpegMetadata(const SixTexts& texts = {});

// Runs ffmpeg on a one-second stereo tone (and the extra inputs) with the output options into
// name in dir; the test fails when ffmpeg does.
std::string MakeWithFfmpeg(const TempDir& dir, const std::string& name,
                           const std::vector<std::string>& options,
                           const std::vector<std::string>& extraInputs = {});

// The bytes of a small picture made by ffmpeg: "png" or "jpg".
Bytes PictureBytes(const TempDir& dir, const std::string& format);

// An output as Sonvia's encoder for its extension writes it, from a one-second stereo WAV
// stream on standard input, tagged with the texts: ".mp3" lame, ".ogg" oggenc, ".mp4", ".m4a",
// ".m4b" and ".aac" faac, ".mp2" sonvia-mp2, ".wma" ffmpeg's wmav2 with the asf muxer, ".wav"
// ffmpeg.
std::string EncoderOutput(const TempDir& dir, const std::string& name, const SixTexts& texts = {});

// The bytes of the file's first attached picture as ffmpeg demuxes it; empty when none.
Bytes AttachedPicture(const std::string& path);

// ffprobe's format tags and those of the first audio stream, keys lower-cased.
std::map<std::string, std::string> ProbeTags(const std::string& path);

}  // namespace sonvia::testing
