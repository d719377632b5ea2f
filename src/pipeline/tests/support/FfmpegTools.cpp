/*
 * Builds argument lists for ffmpeg and ffprobe, runs them through RunProgram, and turns exit codes
 * and output into plain values. Tone and ChannelTones start no program: they return lavfi input
 * arguments that fit in front of the output name Ffmpeg adds. The other functions each read a file
 * back, and DecodedSeconds first asks Probe for the sample rate.
 */
#include "FfmpegTools.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "RunProgram.h"

namespace sonvia::test {

bool Ffmpeg(const std::vector<std::string>& args, const std::string& out) {
  std::vector<std::string> all{"-nostdin", "-v", "error", "-y"};
  // ffmpeg applies options to the next file named, so the caller's inputs and encoder options must
  // come before out.
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(out);
  return RunProgram("ffmpeg", all).exitCode == 0 && std::filesystem::exists(out);
}

std::vector<std::string> Tone(int frequency, int rate, double seconds) {
  std::ostringstream source;
  source << "sine=frequency=" << frequency << ":sample_rate=" << rate << ":duration=" << seconds;
  return {"-f", "lavfi", "-i", source.str()};
}

std::vector<std::string> ChannelTones(int channels, int rate, double seconds) {
  static const char* const kLayouts[] = {"mono", "stereo", "3.0", "quad",
                                         "5.0",  "5.1",    "6.1", "7.1"};
  std::ostringstream source;
  source << "aevalsrc=exprs=";
  for (int c = 0; c < channels; ++c) {
    // Channel 0 gets 220 Hz, channel 1 330 Hz, channel 7 990 Hz. The peak is about 0.3 + 0.01 =
    // 0.31, well below full scale, so nothing clips.
    source << (c > 0 ? "|" : "") << "0.3*sin(" << 220 + 110 * c << "*2*PI*t)+0.01*random(" << c
           << ")";
  }
  // channels must be at least 1, and the layout must have as many channels as there are
  // expressions: 6 picks index 5, "5.1".
  source << ":s=" << rate << ":d=" << seconds << ":c=" << kLayouts[(channels - 1) % 8];
  return {"-f", "lavfi", "-i", source.str()};
}

std::string FfmpegPcm(const std::string& path, const std::string& format) {
  return RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", format, "-"}).out;
}

std::map<std::string, std::string> Probe(const std::string& file) {
  std::map<std::string, std::string> values;
  const RunResult r =
      RunProgram("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                             "format=format_name:format_tags:stream=codec_name,"
                             "sample_rate,channels,profile,bit_rate:stream_tags",
                             "-of", "default=nw=1", file});
  if (r.exitCode != 0) return values;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    // Splits at the first '=' only, so "TAG:comment=a=b" keeps the value "a=b". A key printed
    // twice keeps its first value, as emplace does not overwrite.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return values;
}

double DecodedSeconds(const std::string& file) {
  const std::map<std::string, std::string> info = Probe(file);
  const auto rate = info.find("sample_rate");
  if (rate == info.end()) return -1;
  const RunResult r =
      RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-"});
  if (r.exitCode != 0) return -1;
  // Mixed down to one 16-bit channel, a sample is 2 bytes whatever the file's channel count: 88200
  // bytes at 44100 Hz are 44100 samples, 1 second.
  const double samples = static_cast<double>(r.out.size()) / 2;
  return samples / std::atof(rate->second.c_str());
}

std::string DecodeErrors(const std::string& file) {
  const RunResult r = RunProgram("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
  // At "-v error" a successful run prints nothing but errors; the prefix keeps a failed run from
  // looking clean when it printed nothing.
  return r.exitCode == 0 ? r.err : "ffmpeg failed: " + r.err;
}

}  // namespace sonvia::test
