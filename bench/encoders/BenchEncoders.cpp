// How long the encoder programs take to start: faac, sonvia-mp2 and lame on a 0.1-second WAV,
// each run RUNS times (default 200), best and median. Then SHORT ten-second FLAC sources
// (default 200) to AAC 128 kbit/s .m4a through sonvia-convert -j automatic, against the same
// "ffmpeg -i SRC -c:a aac -b:a 128k OUT.m4a" run side by side with xargs -P (as many at once as
// there are cores); best of three each.
// Usage: bench_encoders [RUNS] [SHORT]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Measures two things: the bare start-up cost of single encoder programs, and the throughput of
// many short AAC conversions. RunOnce starts a program without a shell, whose own start would blur
// times of a few milliseconds, and PrintStart repeats it and sorts the times. The second part goes
// through the shell, because its commands need pipes, cd and xargs. All files lie in one folder
// made at the start of main and removed at its end, and settings.ini is written there before the
// converter runs.
extern char** environ;

#include "../common/BenchShell.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using sonvia::bench::Seconds;
using sonvia::bench::Shell;

// Starts args directly (no shell), output to /dev/null, and waits; the wall time in seconds.
double RunOnce(std::vector<std::string> args) {
  // The pointers lead into args, which is taken by value so that the strings are writable and live
  // until the program has ended.
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  // posix_spawnp finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = -1;
  // Searches PATH for a bare name such as lame; a name with a slash, such as the faac path, is
  // used as it stands.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The order matters: after a failed spawn, pid may still be -1, and waitpid would then wait for
  // whichever child there is. A program killed by a signal counts as failed too.
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// runs must be at least 1, since the first and middle times are read without a check; main sees to
// that. With 200 runs the median is times[100], the upper of the two middle values.
void PrintStart(const char* name, const std::vector<std::string>& args, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i)
    times.push_back(RunOnce(args));
  std::sort(times.begin(), times.end());
  std::printf("  %-22s best %5.1f ms, median %5.1f ms\n", name, times.front() * 1000,
              times[times.size() / 2] * 1000);
}

void WriteSettings(const std::string& path) {
  std::ofstream(path) << sonvia::bench::kBenchGeneralSettings;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, which max turns into 1 run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  const std::string dir = sonvia::bench::MakeBenchFolder();
  if (dir.empty()) return 1;
  const std::string wav = dir + "/short.wav";
  if (!Shell("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=0.1' -ac 2 -ar 44100 '" +
             wav + "'")) {
    return 1;
  }
  const std::string bin = SONVIA_BIN_DIR;
  std::printf("start-up on a 0.1-second stereo WAV, %d runs each:\n", runs);
  PrintStart("faac -> .m4a", {bin + "/faac", "-o", dir + "/o.m4a", wav}, runs);
  PrintStart("faac -> .aac", {bin + "/faac", "-o", dir + "/o.aac", wav}, runs);
  PrintStart("sonvia-mp2", {bin + "/sonvia-mp2", wav, dir + "/o.mp2"}, runs);
  PrintStart("lame -b 128", {"lame", "--quiet", "-b", "128", wav, dir + "/o.mp3"}, runs);
  std::fflush(stdout);

  const std::string in = dir + "/in", out = dir + "/out", ref = dir + "/ref";
  fs::create_directories(in);
  fs::create_directories(out);
  fs::create_directories(ref);
  WriteSettings(dir + "/settings.ini");
  const std::string first = in + "/short0.flac";
  // Only the first source is generated; the rest are copies, which is quicker and gives each
  // conversion the same work.
  Shell(
      "ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=10' -f lavfi -i "
      "'anoisesrc=d=10:a=0.05' -filter_complex amerge=inputs=2 -ac 2 -ar 44100 -c:a flac '" +
      first + "'");
  for (int i = 1; i < files; ++i)
    fs::copy_file(first, in + "/short" + std::to_string(i) + ".flac");
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Changes into the folder that holds settings.ini first. The format, container and bit rate are
  // given as options, so the settings text needs no AAC section.
  const std::string convert = "cd '" + dir + "' && '" + bin + "/sonvia-convert' --quiet -f aac " +
                              "--aac-container m4a -b 128 -j 0 -o '" + out + "' '" + in + "'";
  // The single quotes keep the outer shell from expanding $(basename ...), so it runs once for
  // each source: short7.flac becomes short7.m4a in ref.
  const std::string reference = "ls '" + in + "'/*.flac | xargs -P " + std::to_string(cores) +
                                " -I SRC sh -c 'ffmpeg -v error -y -i SRC -c:a aac -b:a 128k \"" +
                                ref + "/$(basename SRC .flac).m4a\"'";
  double sonvia = 1e9, pipelines = 1e9;
  for (int run = 0; run < 3; ++run) {
    sonvia = std::min(sonvia, Seconds(convert, -1));
    pipelines = std::min(pipelines, Seconds(reference, -1));
  }
  // Each source lasts ten seconds: 200 files are 2000 s of audio, and 4 s of wall time print 500.0
  // x.
  const double audio = files * 10.0;
  std::printf("%d x 10-second FLAC -> AAC 128 kbit/s .m4a, %u cores\n", files, cores);
  std::printf("  sonvia-convert -j automatic %7.1f x realtime (%.2f s)\n", audio / sonvia, sonvia);
  std::printf("  xargs -P %-2u ffmpeg -c:a aac %7.1f x realtime (%.2f s)\n", cores,
              audio / pipelines, pipelines);
  std::printf("  ratio (sonvia / reference)  %7.2f\n", pipelines / sonvia);
  fs::remove_all(dir);
  return 0;
}
