// What grows with the work, through sonvia-convert: peak memory of many tiny files converted
// with conversions at once automatic; one long FLAC source to WAV and to WMA against the ffmpeg
// tool; and the file-system look-ups per file of a batch (strace, when it is installed).
// Usage: bench_scale [memory COUNT...] [long MINUTES] [lookups COUNT]   (default: all, with
// 10000 100000, 60 and 2500)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Goes into the shell commands unquoted, unlike the folders, so SONVIA_BIN_DIR must hold no spaces
// or other characters the shell would interpret.
const std::string kProgram = std::string(SONVIA_BIN_DIR) + "/sonvia-convert";

// True only for exit status 0. Lookups uses it to test for a tool; the other callers run it for
// its effect and ignore the answer.
bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// Runs command through the shell; its wall seconds and its peak memory in MB (the shell's
// children included).
std::pair<double, double> Measure(const std::string& command) {
  // The clock covers starting the shell as well as the command, and stops before the exit status
  // is looked at.
  const auto start = std::chrono::steady_clock::now();
  // Spawned, not forked: a forked child starts with the parent's pages in its count.
  pid_t pid = 0;
  // The whole command is one argument after -c, so the shell itself splits it and takes off the
  // quotes that Quoted put there.
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  // posix_spawn returns an error number instead of setting errno, so anything but 0 means that no
  // child exists to wait for.
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
      0)
    return {-1, -1};
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A failed command gives -1 for both values, which no real run can give, so it stands out in the
  // printed figures.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
  // Linux counts ru_maxrss in KB, hence the division. It is the peak of the largest single
  // process, not a sum over the shell and its children.
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// Single quotes keep spaces and dollar signs literal; the path itself must not contain a single
// quote.
std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// Empties folder before filling it, so that it holds exactly count files even after a larger
// round. Memory and Lookups both use it on dir/in.
void Copies(const std::string& one, const std::string& folder, int count) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    char name[32];
    // The slash is part of the name because it is appended straight to folder: i = 42 gives
    // "/s000042.wav". Even a ten-digit number fits the buffer.
    std::snprintf(name, sizeof name, "/s%06d.wav", i);
    fs::copy_file(one, folder + name);
  }
}

void Memory(const std::string& dir, const std::vector<int>& counts) {
  const std::string one = dir + "/tiny.wav";
  Shell("ffmpeg -v error -y -f lavfi -i 'sine=d=0.05' -ac 2 " + Quoted(one));
  for (int count : counts) {
    Copies(one, dir + "/in", count);
    // Removed for each count, so that no run meets the outputs of the one before.
    fs::remove_all(dir + "/out");
    const auto [seconds, mb] = Measure(kProgram + " --quiet --keep-names -f wav -j 0 -o " +
                                       Quoted(dir + "/out") + " " + Quoted(dir + "/in"));
    std::printf("%6d tiny WAV -> WAV, sonvia-convert -j 0: %.1f s, peak memory %.0f MB\n", count,
                seconds, mb);
    std::fflush(stdout);
  }
  fs::remove_all(dir + "/in");
  fs::remove_all(dir + "/out");
}

void Long(const std::string& dir, int minutes) {
  const std::string flac = dir + "/long.flac";
  // Two mono sources, a tone and quiet noise, are merged into the two channels of one file; 60
  // minutes become 3600 seconds.
  Shell("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=" +
        std::to_string(minutes * 60) +
        "' -f lavfi -i 'anoisesrc=d=" + std::to_string(minutes * 60) +
        ":a=0.05' -filter_complex amerge=inputs=2 -ac 2 -ar 44100 -c:a flac " + Quoted(flac));
  const std::string out = dir + "/long-out";
  fs::create_directories(out);
  struct Kind {
    const char* name;
    const char* options;
    // A string where the other two are literals, since this command is put together from paths
    // known only at run time.
    std::string reference;
  };
  const Kind kinds[] = {
      {"WAV", "-f wav", "ffmpeg -v error -y -i " + Quoted(flac) + " " + Quoted(out + "/ref.wav")},
      {"WMA", "-f wma -b 128",
       "ffmpeg -v error -y -i " + Quoted(flac) + " -c:a wmav2 -b:a 128k " +
           Quoted(out + "/ref.wma")},
  };
  for (const Kind& k : kinds) {
    // Larger than any real run, so the first measurement replaces it; the best of three is kept
    // for each program.
    double sonvia = 1e9, reference = 1e9;
    for (int run = 0; run < 3; ++run) {
      // The ffmpeg references are written here too, so both programs' files go before each round;
      // the folder is made again because ffmpeg does not create it.
      fs::remove_all(out);
      fs::create_directories(out);
      sonvia = std::min(sonvia, Measure(kProgram + " --quiet --keep-names -j 0 " + k.options +
                                        " -o " + Quoted(out) + " " + Quoted(flac))
                                    .first);
      reference = std::min(reference, Measure(k.reference).first);
    }
    // The ratio is ffmpeg's time over sonvia-convert's: 12 s against 8 s prints 1.50, so above 1
    // sonvia-convert is the faster.
    std::printf("one %d-minute FLAC -> %s: sonvia-convert -j 0 %.2f s, ffmpeg %.2f s, ratio %.2f\n",
                minutes, k.name, sonvia, reference, reference / sonvia);
    std::fflush(stdout);
  }
  fs::remove_all(out);
}

void Lookups(const std::string& dir, int count) {
  if (!Shell("command -v strace > /dev/null")) {
    std::printf("look-ups: strace is not installed\n");
    return;
  }
  const std::string one = dir + "/tiny.wav";
  Shell("ffmpeg -v error -y -f lavfi -i 'sine=d=0.1' -ac 2 " + Quoted(one));
  Copies(one, dir + "/in", count);
  fs::remove_all(dir + "/out");
  const std::string log = dir + "/strace.txt";
  // -f follows threads and child processes too, and %file limits the log to calls that take a file
  // name. The program's own start is logged as well, so a small COUNT raises the figure per file.
  Shell("strace -f -e trace=%file -o " + Quoted(log) + " " + kProgram +
        " --quiet --keep-names -f wav -o " + Quoted(dir + "/out") + " " + Quoted(dir + "/in"));
  // A look-up is a call that resolves a path: every file call but those on a descriptor alone.
  std::ifstream in(log);
  std::string line;
  long lookups = 0;
  while (std::getline(in, line)) {
    // A call interrupted by another thread is logged in two halves. The first holds the path and
    // is counted, so the "resumed" half is passed over.
    if (line.find("resumed>") != std::string::npos) continue;
    // An empty path, as in newfstatat(5, "", ...), means the descriptor itself, so nothing is
    // looked up.
    if (line.find(", \"\"") != std::string::npos || line.find("(\"\"") != std::string::npos)
      continue;
    // The path is either the first argument, as in access("/a"), or a later one, as in
    // openat(AT_FDCWD, "/a"). A line counts once even if it names two paths, as rename does.
    if (line.find("(\"") != std::string::npos || line.find(", \"") != std::string::npos) ++lookups;
  }
  std::printf("%d files -> WAV: %ld path look-ups, %.1f per file\n", count, lookups,
              static_cast<double>(lookups) / count);
  fs::remove_all(dir + "/in");
  fs::remove_all(dir + "/out");
}

}  // namespace

int main(int argc, char** argv) {
  // The process id in the name keeps two runs at the same time out of each other's files.
  const std::string dir = fs::temp_directory_path() / ("bench-scale-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Only the first argument picks a mode and the rest are its numbers: "long 10" runs Long alone
  // with 10 minutes. Memory takes all the numbers, the other two just the first. An unknown mode
  // measures nothing.
  const std::string mode = argc > 1 ? argv[1] : "all";
  std::vector<int> numbers;
  for (int i = 2; i < argc; ++i)
    numbers.push_back(std::atoi(argv[i]));
  if (mode == "memory" || mode == "all")
    Memory(dir, mode == "memory" && !numbers.empty() ? numbers : std::vector<int>{10000, 100000});
  if (mode == "long" || mode == "all")
    Long(dir, mode == "long" && !numbers.empty() ? numbers[0] : 60);
  if (mode == "lookups" || mode == "all")
    Lookups(dir, mode == "lookups" && !numbers.empty() ? numbers[0] : 2500);
  fs::remove_all(dir);
  return 0;
}
