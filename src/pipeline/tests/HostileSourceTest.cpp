#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "DecodeStream.h"
#include "FfmpegTools.h"
#include "TempDir.h"

extern char** environ;

namespace sonvia {
namespace {

using test::TempDir;

struct Cost {
  int status = -1;  // exit status of the program, -1 when it did not exit
  long peakMb = 0;
  double seconds = 0;
};

// Opens and pulls path in a process of its own and measures it. AddressSanitizer's quarantine
// would keep freed memory resident, so it is switched off there.
Cost OpenInChild(const std::string& path) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    env.emplace_back(*e);
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                ":quarantine_size_mb=0:detect_leaks=0");
  std::vector<char*> envp;
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = SONVIA_OPEN_SOURCE_PROGRAM;
  std::string source = path;
  char* argv[] = {program.data(), source.data(), nullptr};
  Cost cost;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return cost;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return cost;
  cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.peakMb = usage.ru_maxrss / 1024;
  if (WIFEXITED(status)) cost.status = WEXITSTATUS(status);
  return cost;
}

bool MakeSparse(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool made = fd >= 0 && ::ftruncate(fd, size) == 0;
  if (fd >= 0) ::close(fd);
  return made;
}

constexpr off_t kThreeGb = off_t{3} << 30;
// AddressSanitizer's shadow memory and red zones count in the peak: its builds get room for them.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakMb = 600;
#else
constexpr long kPeakMb = 300;
#endif
constexpr double kSeconds = 30;  // refused within seconds; generous for sanitizer builds

// FFmpeg's MP3 probing alone buffers about 2 GB of such a file and takes half a minute.
TEST(HostileSourceTest, ThreeGigabytesOfZerosAreRefusedAtBoundedCost) {
  TempDir dir;
  for (const char* name : {"zeros.mp3", "zeros.wav", "zeros.flac", "zeros.aac", "zeros.m4a",
                           "zeros.ogg", "zeros.wma", "zeros.mpc", "zeros.ape", "zeros.mp2"}) {
    const std::string path = dir.File(name);
    ASSERT_TRUE(MakeSparse(path, kThreeGb)) << path;
    const Cost cost = OpenInChild(path);
    EXPECT_EQ(cost.status, static_cast<int>(OpenFailure::NotAudio)) << name;
    EXPECT_LT(cost.peakMb, kPeakMb) << name;
    EXPECT_LT(cost.seconds, kSeconds) << name;
    ::unlink(path.c_str());
  }
}

// Sound first (longer than the analysis at open reads), then a gigabyte of zeros: the sound
// comes out, then the stream ends as failed instead of buffering what follows.
TEST(HostileSourceTest, ZerosAfterTheSoundEndTheStreamAtBoundedCost) {
  TempDir dir;
  const std::string path = dir.File("tail.mp3");
  ASSERT_TRUE(test::Ffmpeg(
      {"-f", "lavfi", "-i", "sine=duration=8", "-c:a", "libmp3lame", "-write_xing", "0"}, path));
  ASSERT_TRUE(::truncate(path.c_str(), off_t{1} << 30) == 0);
  const Cost cost = OpenInChild(path);
  EXPECT_EQ(cost.status, 4);
  EXPECT_LT(cost.peakMb, kPeakMb);
  EXPECT_LT(cost.seconds, kSeconds);
}

}  // namespace
}  // namespace sonvia
