#pragma once

#include <map>
#include <string>
#include <vector>

// Checks and sources made with the ffmpeg and ffprobe programs.
namespace sonvia::test {

// Runs "ffmpeg -v error -y ARGS OUT"; true when ffmpeg succeeded and OUT exists.
bool Ffmpeg(const std::vector<std::string>& args, const std::string& out);

// ffmpeg input arguments for a sine tone of the given frequency, rate and length.
std::vector<std::string> Tone(int frequency, int rate, double seconds);

// ffmpeg input arguments for a different tone on each of channels channels (1 to 8, in FFmpeg's
// layout of that count), with a little noise so that every bit of a sample is used.
std::vector<std::string> ChannelTones(int channels, int rate, double seconds);

// What "ffmpeg -i PATH -f FORMAT -" writes (FORMAT s16le, s24le, s32le, f32le or u8).
std::string FfmpegPcm(const std::string& path, const std::string& format);

// ffprobe's view of a file: format_name, and the first audio stream's codec_name, sample_rate,
// channels, profile and bit_rate; tags as "TAG:key" (format and stream tags). Empty when
// ffprobe fails.
std::map<std::string, std::string> Probe(const std::string& file);

// The length in seconds of what ffmpeg decodes from file (every sample counted); -1 on failure.
double DecodedSeconds(const std::string& file);

// What ffmpeg reports on standard error while decoding the whole file ("" for a clean decode).
std::string DecodeErrors(const std::string& file);

}  // namespace sonvia::test
