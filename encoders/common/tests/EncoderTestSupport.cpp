/*
 * Builds test sounds as WAV bytes, runs programs on them and inspects the results. MakeWav puts a
 * file together from TonePcm, FmtPayload and Chunk, with the Put functions fixing the byte order.
 * RunProgram is the base for Probe, DecodedSeconds and DecodeErrors, which start ffprobe or ffmpeg
 * and turn their exit code and text into values. TempDir owns the scratch files, so results must
 * be read before it goes out of scope.
 */
#include "EncoderTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

extern char** environ;

namespace sonvia::enctest {

// Gives interleaved samples, channel c at 440 * (c + 1) Hz. The fixed seed makes the noise repeat,
// so equal tones give equal bytes. The sum stays within 0.42 of full scale: at most about 13762 in
// 16 bits, and 8-bit values between about 75 and 181, so no sample overflows its type. Sizes other
// than 8 are written as 16 bits.
Bytes TonePcm(const Tone& tone) {
  Bytes pcm;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-0.02, 0.02);
  const long frames = std::lround(tone.seconds * tone.sampleRate);
  for (long i = 0; i < frames; ++i) {
    for (int c = 0; c < tone.channels; ++c) {
      const double t = static_cast<double>(i) / tone.sampleRate;
      const double v = 0.4 * std::sin(2 * M_PI * 440.0 * (c + 1) * t) + noise(random);
      if (tone.bits == 8) {
        pcm.push_back(static_cast<std::uint8_t>(std::lround(128 + 127 * v)));
      } else {
        PutLe16(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(32767 * v))));
      }
    }
  }
  return pcm;
}

// Writes the low 16 bits, low byte first; higher bits are dropped, which PutLe32 and negative
// samples cast to 16 bits rely on.
void PutLe16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(Bytes& out, std::uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

void Append(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// The size field counts the payload without the pad byte: 5 bytes of payload give a size of 5 but
// 14 bytes in all, 8 of header, 5 of payload and 1 of padding.
Bytes Chunk(const std::string& id, const Bytes& payload) {
  Bytes out;
  Append(out, id);
  PutLe32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  if (payload.size() % 2 == 1) out.push_back(0);
  return out;
}

Bytes FmtPayload(int channels, int sampleRate, int bits) {
  Bytes fmt;
  const int align = channels * bits / 8;
  PutLe16(fmt, 1);
  PutLe16(fmt, channels);
  PutLe32(fmt, sampleRate);
  PutLe32(fmt, sampleRate * align);
  PutLe16(fmt, align);
  PutLe16(fmt, bits);
  return fmt;
}

Bytes MakeWav(const Tone& tone, bool streaming) {
  const Bytes pcm = TonePcm(tone);
  Bytes out;
  Append(out, "RIFF");
  // The 36 bytes before the sound that the RIFF size counts are "WAVE" (4), the fmt chunk (8 + 16)
  // and the data header (8).
  PutLe32(out, streaming ? 0xFFFFFFFF : static_cast<std::uint32_t>(36 + pcm.size()));
  Append(out, "WAVE");
  const Bytes fmt = Chunk("fmt ", FmtPayload(tone.channels, tone.sampleRate, tone.bits));
  out.insert(out.end(), fmt.begin(), fmt.end());
  Append(out, "data");
  PutLe32(out, streaming ? 0xFFFFFFFF : static_cast<std::uint32_t>(pcm.size()));
  out.insert(out.end(), pcm.begin(), pcm.end());
  return out;
}

// mkdtemp replaces the X characters in place, so pattern holds the real name afterwards. On
// failure path_ stays empty, which callers can test and the destructor checks before it removes
// anything.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sonvia-enc-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // Looks at the link itself, so a symbolic link whose target is gone still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

namespace {

std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Output goes to files, not pipes, so the child cannot block on a full pipe while this process
// waits for it. Both files are read only after the child has ended and before dir removes them.
// When the start fails, exitCode stays -1 and err carries the reason.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& stdinFile) {
  RunResult result;
  TempDir dir;
  const std::string outPath = dir.File("stdout");
  const std::string errPath = dir.File("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinFile.empty() ? "/dev/null" : stdinFile.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  // The argument array must end with a null pointer, and its entries point into program and args,
  // which outlive the call.
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    result.err = "cannot start " + program;
    return result;
  }
  int status = 0;
  // A signal may interrupt the wait, which is then simply repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal has no exit code, so the -1 remains.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  return result;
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
    // Splits at the first "=", so a tag value may contain more of them. emplace keeps the first
    // value when a key appears twice, as a tag may in both the stream and the format.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return values;
}

double DecodedSeconds(const std::string& file) {
  TempDir dir;
  const std::string raw = dir.File("decoded.raw");
  const std::map<std::string, std::string> info = Probe(file);
  const auto rate = info.find("sample_rate");
  if (rate == info.end()) return -1;
  // Mixed down to one channel of 16-bit samples, so two bytes are one sample whatever the channel
  // count. At 44100 Hz, 88200 bytes are 44100 samples and give 1.0 second.
  const RunResult r =
      RunProgram("ffmpeg", {"-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-y", raw});
  if (r.exitCode != 0) return -1;
  const double samples = static_cast<double>(std::filesystem::file_size(raw)) / 2;
  return samples / std::atof(rate->second.c_str());
}

std::string DecodeErrors(const std::string& file) {
  const RunResult r = RunProgram("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
  // The prefix makes a failed run give a nonempty text even when ffmpeg printed nothing.
  return r.exitCode == 0 ? r.err : "ffmpeg failed: " + r.err;
}

int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text)
    lines += c == '\n';
  // Counts a last line without a newline: "a\nb" has one newline but two lines.
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

}  // namespace sonvia::enctest
