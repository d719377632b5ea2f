// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks run through the shell: the reference programs and their own commands,
// fixed texts and temporary paths only.

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace sonvia::bench {

inline bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// What a failed run's time is taken as where the best of several runs counts: never the best.
inline constexpr double kFailedRun = 1e9;

// The command's wall seconds; failed when it did not succeed.
inline double Seconds(const std::string& command, double failed) {
  const auto start = std::chrono::steady_clock::now();
  if (!Shell(command)) return failed;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// "1.02 0.98 0.75": the machine's load over one, five and fifteen minutes.
inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// A new folder of the benchmark's own below the temporary folder; "" when none can be made.
inline std::string MakeBenchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sonvia-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
}

// A folder of the benchmark's own below the temporary folder, removed at the end.
class BenchFolder {
 public:
  BenchFolder() : path_(MakeBenchFolder()) {}
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  ~BenchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path Path() const { return path_; }

 private:
  std::string path_;
};

// sonvia-convert's settings of every benchmark: outputs named as their sources, as many
// conversions at once as the machine has cores.
inline constexpr char kBenchGeneralSettings[] =
    "[Allgemein]\nrbNamingNoChange=1\nrbNamingMask=0\nseParallelJobs=0\n";

// The settings for the MP3 benchmarks: MP3 CBR 128, joint stereo, lame's own default quality 3
// (as the reference runs it).
inline void WriteMp3BenchSettings(const std::string& path) {
  std::ofstream(path) << kBenchGeneralSettings
                      << "[MP3-Format]\nrgMP3Mode=0\ncbMP3Bitrate=11\ncbMP3Channels=2\n"
                         "cbMP3Quality=3\n";
}

}  // namespace sonvia::bench
