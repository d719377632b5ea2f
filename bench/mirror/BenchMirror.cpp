// Checks an up-to-date mirror of 10,000 and then 100,000 tiny files: a library of recorded
// sources in folders of 100, their outputs in the mirror and a record saying so. The check (the
// record files read, the library and the mirror walked, the plan made: every source skipped,
// nothing read) runs in a process of its own, so that its peak memory is its own.
//
//   bench_mirror [COUNT...]       (default 10000 100000)
//   bench_mirror check MIRROR-PARENT

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MirrorFiles.h"
#include "MirrorPlan.h"
#include "MirrorRecords.h"

namespace fs = std::filesystem;
using namespace sonvia::convert;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

bool WriteTiny(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

// An hour old, as a library's files are: not "racily clean".
void Age(const std::string& path) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The library, the mirror and the record of count files under root.
bool Make(const std::string& root, int count) {
  const std::string library = root + "/library";
  const std::string mirror = root + "/mirror";
  std::vector<MirrorEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string folder =
        "Artist " + std::to_string(i / 1000) + "/Album " + std::to_string(i / 100);
    if (i % 100 == 0) {
      fs::create_directories(library + "/" + folder);
      fs::create_directories(mirror + "/" + folder);
    }
    MirrorEntry e;
    e.source = folder + "/" + std::to_string(i % 100) + " Title.flac";
    e.output = folder + "/" + std::to_string(i % 100) + " Title.mp3";
    const std::string source = library + "/" + e.source;
    const std::string output = mirror + "/" + e.output;
    if (!WriteTiny(source, "fLaC" + std::to_string(i)) || !WriteTiny(output, "ID3" + e.output))
      return false;
    Age(source);
    e.sourceStamp = *MirrorStampOf(source);
    e.outputStamp = *MirrorStampOf(output);
    e.audioHash = "0123456789abcdef0123456789abcdef";
    e.tagsHash = "fedcba9876543210fedcba9876543210";
    e.fingerprint = "bench";
    e.writtenNs = WallClockNs();
    entries.push_back(std::move(e));
  }
  auto opened = MirrorRecords::Open(mirror, {});
  return opened.records && opened.records->own().PutEntries(entries).ok();
}

int Check(const std::string& root) {
  const auto start = Clock::now();
  auto opened = MirrorRecords::Open(root + "/mirror", {});
  if (!opened.records) {
    std::fprintf(stderr, "%s\n", opened.error.c_str());
    return 1;
  }
  const auto read = Clock::now();
  MirrorPlanInput input;
  input.folders = {root + "/library", root + "/mirror"};
  input.records = opened.records.get();
  input.fingerprint = "bench";
  int named = 0;
  input.namer = [&named](const std::string&) {
    ++named;
    return ExpectedOutput{{}, "not to be named"};
  };
  const MirrorPlan plan = PlanMirror(input);
  const auto planned = Clock::now();
  std::printf(
      "    record read %.2f s, plan %.2f s, total %.2f s; %d skipped of %zu, %d read, %d named\n",
      Seconds(read - start), Seconds(planned - read), Seconds(planned - start),
      plan.Count(MirrorActionKind::Skip), plan.actions.size(), plan.sourcesRead, named);
  return plan.Count(MirrorActionKind::Skip) == static_cast<int>(plan.actions.size()) ? 0 : 1;
}

// Runs "self check root" and reports its peak memory.
bool Measure(const char* self, const std::string& root) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(self, self, "check", root.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  std::printf("    peak memory %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "check") return Check(argv[2]);
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i)
    counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10000, 100000};
  const std::string root =
      (fs::temp_directory_path() / ("sonvia-bench-mirror-" + std::to_string(::getpid()))).string();
  int failed = 0;
  for (const int count : counts) {
    fs::remove_all(root);
    std::printf("up-to-date mirror of %d files:\n", count);
    const auto start = Clock::now();
    if (!Make(root, count)) {
      std::fprintf(stderr, "cannot make the mirror in %s\n", root.c_str());
      fs::remove_all(root);
      return 1;
    }
    std::printf("    (made in %.1f s)\n", Seconds(Clock::now() - start));
    std::fflush(stdout);
    for (int run = 1; run <= 2; ++run)
      failed += !Measure(argv[0], root);
  }
  fs::remove_all(root);
  return failed == 0 ? 0 : 1;
}
