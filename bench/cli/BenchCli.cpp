// sonvia-convert on fifteen generated two-minute FLAC sources to MP3 CBR 128, conversions at
// once: automatic, beside the same fifteen "ffmpeg -i SRC -f wav - | lame -b 128 - OUT"
// pipelines run side by side with xargs -P (as many at once as there are cores). Prints audio
// seconds per wall second for both (best of three runs each), their ratio, the load average
// before and after, and sonvia-convert one at a time.
// Usage: bench_cli [FILES] [MINUTES]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../common/BenchShell.h"

namespace {

using sonvia::bench::LoadAverage;
using sonvia::bench::Seconds;
using sonvia::bench::Shell;

namespace fs = std::filesystem;

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int minutes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  const std::string dir = sonvia::bench::MakeBenchFolder();
  if (dir.empty()) return 1;
  const std::string in = dir + "/in", out = dir + "/out", ref = dir + "/ref";
  fs::create_directories(in);
  fs::create_directories(out);
  fs::create_directories(ref);
  sonvia::bench::WriteMp3BenchSettings(dir + "/settings.ini");
  std::printf("generating %d %d-minute FLAC sources...\n", files, minutes);
  std::fflush(stdout);
  for (int i = 0; i < files; ++i) {
    const std::string source = in + "/batch" + std::to_string(i) + ".flac";
    Shell("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=" +
          std::to_string(minutes * 60) +
          "' -f lavfi -i 'anoisesrc=d=" + std::to_string(minutes * 60) +
          ":a=0.05' -filter_complex amerge=inputs=2 -ac 2 -ar 44100 -c:a flac '" + source + "'");
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::string program = std::string(SONVIA_BIN_DIR) + "/sonvia-convert";
  const auto sonvia = [&](const char* jobs) {
    return Seconds("cd '" + dir + "' && '" + program + "' --quiet -f mp3 -j " + jobs + " -o '" +
                       out + "' '" + in + "'",
                   -1);
  };
  const std::string reference = "ls '" + in + "'/*.flac | xargs -P " + std::to_string(cores) +
                                " -I SRC sh -c 'ffmpeg -v error -y -i SRC -f wav - | lame "
                                "--silent -b 128 - \"" +
                                ref + "/$(basename SRC .flac).mp3\"'";
  const std::string loadBefore = LoadAverage();
  double many = 1e9, refBest = 1e9;
  for (int run = 0; run < 3; ++run) {
    many = std::min(many, sonvia("0"));
    refBest = std::min(refBest, Seconds(reference, -1));
  }
  const double one = sonvia("1");
  const std::string loadAfter = LoadAverage();
  const double audio = files * minutes * 60.0;
  std::printf("%d x FLAC -> MP3 (CBR 128), %u cores\n", files, cores);
  std::printf("  sonvia-convert -j automatic %7.1f x realtime (%.2f s)\n", audio / many, many);
  std::printf("  xargs -P %-2u ffmpeg | lame  %7.1f x realtime (%.2f s)\n", cores, audio / refBest,
              refBest);
  std::printf("  ratio (sonvia / reference)  %7.3f\n", refBest / many);
  std::printf("  sonvia-convert -j 1         %7.1f x realtime (%.2f s), speed-up %.2f\n",
              audio / one, one, one / many);
  std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), loadAfter.c_str());
  fs::remove_all(dir);
  return 0;
}
