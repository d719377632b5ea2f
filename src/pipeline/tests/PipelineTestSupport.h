#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AudioLibrary.h"

// Helpers for the audio layer's tests: temporary folders, running programs, making sources
// with the ffmpeg program and pulling streams.
namespace sonvia::test {

// A fresh folder removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct RunResult {
  int exitCode = -1;   // -1 when the program could not run or was killed
  std::string output;  // its standard output
};

// Runs argv[0] (looked up on PATH) directly; standard error is discarded.
RunResult Run(const std::vector<std::string>& argv);

// Runs "ffmpeg -v error -y ARGS OUT"; true when ffmpeg succeeded and OUT exists.
bool Ffmpeg(const std::vector<std::string>& args, const std::string& out);

// Input arguments for a sine tone of the given frequency, rate and length.
std::vector<std::string> Tone(int frequency, int rate, double seconds);

// What "ffmpeg -i PATH -f FORMAT -" writes (FORMAT s16le or u8).
std::string FfmpegPcm(const std::string& path, const std::string& format);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A file of testdata/pipeline.
std::string TestData(const std::string& name);

// Pulls the stream to its end in blocks of blockSize bytes. ok is false when a block shorter
// than blockSize came before the end, or -1 came back.
struct Pulled {
  std::string bytes;
  bool ok = true;
};
Pulled PullAll(bass::HSTREAM stream, std::uint32_t blockSize = 10000);

// Dominant frequency of the first channel of interleaved 16-bit PCM, from its zero crossings.
double ZeroCrossingFrequency(const std::string& pcm, int channels, int rate);

// Number of open file descriptors of this process.
int OpenFdCount();

}  // namespace sonvia::test
