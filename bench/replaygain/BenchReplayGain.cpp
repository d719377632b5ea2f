// What ReplayGain costs while converting: sonvia-convert -j automatic on fifteen generated
// two-minute FLAC sources of one album to MP3 CBR 128, with --replaygain off, track ("Titel")
// and album ("Titel und Album") in the same run, taking turns; and converting without it first,
// then "loudgain -a -s i -I 3" over the outputs, as the two-pass way does. Prints audio seconds per
// wall second (best of three each), the cost of measuring, and the load average before and after.
// Usage: bench_replaygain [FILES] [MINUTES]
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

using sonvia::bench::kFailedRun;
using sonvia::bench::LoadAverage;
using sonvia::bench::Seconds;
using sonvia::bench::Shell;

namespace fs = std::filesystem;

// Pink noise under a tone, each track at its own level: an album as loud as music varies.
void MakeSource(const std::string& path, int index, int minutes) {
  const std::string seconds = std::to_string(minutes * 60);
  Shell("ffmpeg -v error -y -f lavfi -i 'anoisesrc=c=pink:a=0.3:seed=" + std::to_string(index) +
        ":d=" + seconds + "' -f lavfi -i 'sine=frequency=" + std::to_string(220 + 20 * index) +
        ":d=" + seconds + "' -filter_complex '[0][1]amix=inputs=2:normalize=0,volume=-" +
        std::to_string(index) +
        "dB' -ac 2 -ar 44100 -c:a flac -metadata album=Bench -metadata album_artist=Band "
        "-metadata title=T" +
        std::to_string(index) + " '" + path + "'");
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int minutes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  const std::string dir = sonvia::bench::MakeBenchFolder();
  if (dir.empty()) return 1;
  const std::string in = dir + "/in", out = dir + "/out";
  fs::create_directories(in);
  sonvia::bench::WriteMp3BenchSettings(dir + "/settings.ini");
  std::printf("generating %d %d-minute FLAC sources of one album...\n", files, minutes);
  std::fflush(stdout);
  for (int i = 0; i < files; ++i)
    MakeSource(in + "/t" + std::to_string(i) + ".flac", i, minutes);

  const std::string program = std::string(SONVIA_BIN_DIR) + "/sonvia-convert";
  const auto convert = [&](const char* mode) {
    fs::remove_all(out);
    fs::create_directories(out);
    return Seconds("cd '" + dir + "' && '" + program + "' --quiet -f mp3 -j 0 --replaygain " +
                       mode + " -o '" + out + "' '" + in + "'",
                   kFailedRun);
  };
  const std::string loudgain = "loudgain -q -a -s i -I 3 '" + out + "'/*.mp3 > /dev/null";
  const std::string loadBefore = LoadAverage();
  double off = 1e9, track = 1e9, album = 1e9, twoPass = 1e9, scanOnly = 1e9;
  for (int run = 0; run < 3; ++run) {
    off = std::min(off, convert("off"));
    track = std::min(track, convert("track"));
    album = std::min(album, convert("album"));
    const double first = convert("off");
    const double scan = Seconds(loudgain, kFailedRun);
    scanOnly = std::min(scanOnly, scan);
    twoPass = std::min(twoPass, first + scan);
  }
  const std::string loadAfter = LoadAverage();
  const double audio = files * minutes * 60.0;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("%d x %d-minute FLAC -> MP3 (CBR 128), -j automatic, %u cores\n", files, minutes,
              cores);
  std::printf("  --replaygain off                %7.1f x realtime (%.2f s)\n", audio / off, off);
  std::printf("  --replaygain track              %7.1f x realtime (%.2f s), cost %+.1f %%\n",
              audio / track, track, 100 * (track - off) / off);
  std::printf("  --replaygain album              %7.1f x realtime (%.2f s), cost %+.1f %%\n",
              audio / album, album, 100 * (album - off) / off);
  std::printf("  off, then loudgain -a           %7.1f x realtime (%.2f s; loudgain %.2f s)\n",
              audio / twoPass, twoPass, scanOnly);
  std::printf("  two passes over one             %7.2f\n", twoPass / album);
  std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), loadAfter.c_str());
  fs::remove_all(dir);
  return 0;
}
