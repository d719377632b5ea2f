#include "PipelineTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace sonvia::test {

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "sonvia-pipeline-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

RunResult Run(const std::vector<std::string>& argv) {
  RunResult result;
  int fds[2];
  if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& arg : args)
    pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned == 0) {
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  }
  ::close(fds[0]);
  return result;
}

bool Ffmpeg(const std::vector<std::string>& args, const std::string& out) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(out);
  return Run(argv).exitCode == 0 && std::filesystem::exists(out);
}

std::vector<std::string> Tone(int frequency, int rate, double seconds) {
  std::ostringstream source;
  source << "sine=frequency=" << frequency << ":sample_rate=" << rate << ":duration=" << seconds;
  return {"-f", "lavfi", "-i", source.str()};
}

std::string FfmpegPcm(const std::string& path, const std::string& format) {
  return Run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", format, "-"}).output;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TestData(const std::string& name) {
  return std::string(SONVIA_TESTDATA_DIR) + "/pipeline/" + name;
}

Pulled PullAll(bass::HSTREAM stream, std::uint32_t blockSize) {
  Pulled pulled;
  std::string block(blockSize, '\0');
  // Bounded so that a stream that never ends fails the test instead of hanging it.
  for (int i = 0; i < 1000000 && bass::BASS_ChannelIsActive(stream) != 0; ++i) {
    const std::int32_t n = bass::BASS_ChannelGetData(stream, block.data(), blockSize);
    if (n < 0) {
      pulled.ok = false;
      break;
    }
    pulled.bytes.append(block.data(), static_cast<std::size_t>(n));
    if (static_cast<std::uint32_t>(n) < blockSize && bass::BASS_ChannelIsActive(stream) != 0) {
      pulled.ok = false;
    }
  }
  return pulled;
}

double ZeroCrossingFrequency(const std::string& pcm, int channels, int rate) {
  // Rising crossings with hysteresis, so that codec noise near silence does not count.
  constexpr int kThreshold = 1000;
  const std::size_t stride = 2 * static_cast<std::size_t>(channels);
  const std::size_t frames = pcm.size() / stride;
  bool low = false;
  std::size_t first = 0;
  std::size_t last = 0;
  int rises = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    std::int16_t sample = 0;
    std::memcpy(&sample, pcm.data() + i * stride, 2);
    if (sample < -kThreshold) low = true;
    if (low && sample > kThreshold) {
      low = false;
      if (rises++ == 0) first = i;
      last = i;
    }
  }
  if (rises < 2) return 0.0;
  return (rises - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

int OpenFdCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace sonvia::test
