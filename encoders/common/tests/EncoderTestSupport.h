#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sonvia::enctest {

using Bytes = std::vector<std::uint8_t>;

// A test sound: a 440 Hz tone (the right channel an octave up) with a little noise.
struct Tone {
  int channels = 2;
  int sampleRate = 44100;
  int bits = 16;
  double seconds = 1.0;
};

Bytes TonePcm(const Tone& tone);

void PutLe16(Bytes& out, std::uint32_t value);
void PutLe32(Bytes& out, std::uint32_t value);
void Append(Bytes& out, const std::string& text);
// A RIFF chunk with its pad byte.
Bytes Chunk(const std::string& id, const Bytes& payload);
// A plain 16-byte PCM fmt payload.
Bytes FmtPayload(int channels, int sampleRate, int bits);

// A canonical WAV file; streaming writes both sizes as 0xFFFFFFFF as a pipe writer does.
Bytes MakeWav(const Tone& tone, bool streaming);

// A folder under the system's temporary folder, removed with everything in it.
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

bool WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
bool FileExists(const std::string& path);

struct RunResult {
  int exitCode = -1;  // -1 when the program did not end normally
  std::string out;
  std::string err;
};

// Runs program (a path, or a name looked up on PATH) with args, standard input from stdinFile
// (empty: /dev/null), and collects its exit code and output.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& stdinFile = "");

// ffprobe's view of a file: format_name, and the first audio stream's codec_name, sample_rate,
// channels, profile and bit_rate; tags as "TAG:key" (format and stream tags). Empty when
// ffprobe fails.
std::map<std::string, std::string> Probe(const std::string& file);

// The length in seconds of what ffmpeg decodes from file (every sample counted); -1 on failure.
double DecodedSeconds(const std::string& file);

// What ffmpeg reports on standard error while decoding the whole file ("" for a clean decode).
std::string DecodeErrors(const std::string& file);

// Number of lines in text ("a\n" is one line, "" none).
int LineCount(const std::string& text);

}  // namespace sonvia::enctest
