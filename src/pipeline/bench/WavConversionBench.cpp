// Compares the audio layer's decode-to-WAV speed with "ffmpeg -i SRC OUT.wav" and prints the
// figures. Usage: pipeline_wav_bench [SOURCE...]; without arguments it makes two-minute
// sources of each lossy and lossless type in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AudioCheck.h"
#include "DecodeStream.h"
#include "WavHeader.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program found through PATH and waits for it. Returns its exit code, or -1 when it could
// not be spawned or was ended by a signal. args is a copy, so the pointers in argv are writable
// and stay valid until the return.
int RunQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input and error go to /dev/null; standard output is left as it is.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Decodes source into a WAV file in blocks of 10240 bytes, as the WAV routine does.
bool ConvertWithLayer(const std::string& source, const std::string& out) {
  sonvia::OpenedStream opened = sonvia::DecodeStream::Open(source);
  if (!opened.stream) return false;
  sonvia::DecodeStream& stream = *opened.stream;
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Both sizes are written as 0 and stay so; the file exists only to be timed and goes away with
  // the folder at the end.
  const auto header =
      sonvia::MakeWavHeader(static_cast<std::uint16_t>(stream.channels()), stream.rate(),
                            static_cast<std::uint16_t>(stream.bitsPerSample()), 0, 0);
  bool ok = write(fd, header.data(), header.size()) == 44;
  std::vector<std::uint8_t> block(10240);
  // A read of 0 bytes does not end the loop, only active() turning false or a failed or short
  // write does.
  while (ok && stream.active()) {
    const std::size_t n = stream.Read(block.data(), block.size());
    if (n > 0) ok = write(fd, block.data(), n) == static_cast<ssize_t>(n);
  }
  close(fd);
  return ok;
}

// Fastest of five runs, or -1 as soon as one fails.
template <typename F>
double BestSeconds(F run) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    if (!run()) return -1;
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Makes one source per type and returns the paths that worked; a type this ffmpeg cannot encode is
// left out. With no codec named, as for flac and wav, ffmpeg picks one from the extension.
std::vector<std::string> MakeSources(const std::string& dir) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
      {"mp3", {"-c:a", "libmp3lame"}},
      {"ogg", {"-c:a", "libvorbis"}},
      {"m4a", {"-c:a", "aac"}},
      {"wma", {"-c:a", "wmav2"}},
      {"flac", {}},
      {"wav", {}}};
  std::vector<std::string> made;
  for (const auto& [ext, codec] : kinds) {
    const std::string path = dir + "/source." + ext;
    std::vector<std::string> args{
        "ffmpeg", "-nostdin", "-v",
        "error",  "-y",       "-f",
        "lavfi",  "-i",       "sine=frequency=440:sample_rate=44100:duration=120",
        "-ac",    "2"};
    // ffmpeg applies options to the next file named, so the codec has to stand after the input and
    // before the output path.
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(path);
    if (RunQuietly(args) == 0) made.push_back(path);
  }
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  if (!sonvia::AudioLibrariesUsable()) return 1;
  std::string dir = (std::filesystem::temp_directory_path() / "sonvia-wav-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so dir holds the real folder name from here on.
  if (mkdtemp(dir.data()) == nullptr) return 1;
  std::vector<std::string> sources(argv + 1, argv + argc);
  if (sources.empty()) sources = MakeSources(dir);
  const std::string out = dir + "/out.wav";
  std::printf("%-40s %10s %10s %8s\n", "source", "ffmpeg s", "layer s", "ratio");
  for (const std::string& source : sources) {
    // Both sides write the same output path and replace what is there, so each run starts with an
    // empty file.
    const double ffmpeg = BestSeconds([&] {
      return RunQuietly({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source, out}) == 0;
    });
    const double layer = BestSeconds([&] { return ConvertWithLayer(source, out); });
    // 0.300 s for the layer against 0.400 s for ffmpeg prints 0.75; below 1 the layer is faster. A
    // failed side shows as -1.000, and the ratio is 0.00 when ffmpeg failed.
    std::printf("%-40s %10.3f %10.3f %8.2f\n", std::filesystem::path(source).filename().c_str(),
                ffmpeg, layer, ffmpeg > 0 ? layer / ffmpeg : 0.0);
  }
  // Removes the output and any generated sources; files named on the command line are not copied
  // here.
  std::filesystem::remove_all(dir);
  return 0;
}
