// sonvia-convert into FLAC, Opus and ALAC on fifteen generated two-minute WAV sources,
// conversions at once automatic, beside the reference tools run side by side with xargs -P (as
// many at once as there are cores): "flac -5 -f -o OUT SRC.wav", "ffmpeg -i SRC -c:a libopus
// -b:a 128k OUT.opus" and "ffmpeg -i SRC -c:a alac OUT.m4a". Sonvia's lossless outputs are
// decoded again and compared sample for sample before they get their names; the references'
// are not. Prints audio seconds per wall second for both (best of three runs each), their
// ratio, the total FLAC size against flac -5's, and the load average before and after.
// Usage: bench_formats [FILES] [MINUTES] [flac|opus|alac|all]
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

std::uintmax_t FolderBytes(const std::string& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    bytes += entry.file_size();
  return bytes;
}

// Naming by the source's name, the standards of the three formats (FLAC 5, Opus VBR 128).
void WriteSettings(const std::string& path) {
  std::ofstream(path) << sonvia::bench::kBenchGeneralSettings
                      << "[FLAC-Format]\ncbFLACLevel=5\n"
                         "[Opus-Format]\nseOpusBitrate=128\nrgOpusMode=0\n";
}

// Two channels of pink noise around a shared pair of tones: music-like enough for FLAC to
// compress it about as it does a recording.
void MakeSource(const std::string& path, int seconds, int seed) {
  const std::string d = std::to_string(seconds);
  Shell("ffmpeg -v error -y -f lavfi -i 'anoisesrc=d=" + d +
        ":c=pink:a=0.12:seed=" + std::to_string(seed) + "' -f lavfi -i 'anoisesrc=d=" + d +
        ":c=pink:a=0.12:seed=" + std::to_string(seed + 1000) + "' -f lavfi -i 'sine=f=220:d=" + d +
        "' -filter_complex '[2]asplit[a][b];[0][a]amix=inputs=2[l];[1][b]amix=inputs=2[r];"
        "[l][r]amerge=inputs=2' -ar 44100 -fflags +bitexact -flags +bitexact -c:a pcm_s16le '" +
        path + "'");
}

struct Format {
  const char* name;       // -f name
  const char* extension;  // of the reference's outputs
  const char* command;    // the reference for one source: SRC, OUT
  const char* checked;    // the same with a check of the output; null: none
};

constexpr Format kFormats[] = {
    {"flac", ".flac", "flac --silent -5 -f -o OUT SRC", "flac --silent -5 -V -f -o OUT SRC"},
    {"opus", ".opus", "ffmpeg -v error -y -i SRC -c:a libopus -b:a 128k OUT", nullptr},
    {"alac", ".m4a", "ffmpeg -v error -y -i SRC -c:a alac OUT",
     "ffmpeg -v error -y -i SRC -c:a alac OUT && ffmpeg -v error -i OUT -f md5 - >/dev/null"},
};

// xargs -P cores of command for every source, OUT in folder.
std::string SideBySide(std::string command, const std::string& in, const std::string& folder,
                       const char* extension, unsigned cores) {
  const std::string out = "\"" + folder + "/$(basename SRC .wav)" + extension + "\"";
  for (std::size_t at; (at = command.find("OUT")) != std::string::npos;)
    command.replace(at, 3, out);
  return "ls '" + in + "'/*.wav | xargs -P " + std::to_string(cores) + " -I SRC sh -c '" + command +
         "'";
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int minutes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  const std::string only = argc > 3 ? argv[3] : "all";
  const std::string dir = sonvia::bench::MakeBenchFolder();
  if (dir.empty()) return 1;
  const std::string in = dir + "/in";
  fs::create_directories(in);
  WriteSettings(dir + "/settings.ini");
  std::printf("generating %d %d-minute WAV sources...\n", files, minutes);
  std::fflush(stdout);
  for (int i = 0; i < files; ++i)
    MakeSource(in + "/batch" + std::to_string(i) + ".wav", minutes * 60, i);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::string program = std::string(SONVIA_BIN_DIR) + "/sonvia-convert";
  const double audio = files * minutes * 60.0;
  std::printf("%d x %d-minute WAV, %u cores, best of three\n", files, minutes, cores);
  for (const Format& f : kFormats) {
    if (only != "all" && only != f.name) continue;
    const std::string out = dir + "/out-" + f.name, ref = dir + "/ref-" + f.name;
    fs::create_directories(out);
    fs::create_directories(ref);
    const std::string sonvia = "cd '" + dir + "' && '" + program + "' --quiet -f " + f.name +
                               " -j 0 -o '" + out + "' '" + in + "'";
    const std::string reference = SideBySide(f.command, in, ref, f.extension, cores);
    const std::string checked =
        f.checked != nullptr ? SideBySide(f.checked, in, ref, f.extension, cores) : "";
    const std::string loadBefore = LoadAverage();
    double mine = 1e9, theirs = 1e9, theirsChecked = 1e9;
    for (int run = 0; run < 3; ++run) {
      mine = std::min(mine, Seconds(sonvia, kFailedRun));
      if (!checked.empty()) theirsChecked = std::min(theirsChecked, Seconds(checked, kFailedRun));
      theirs = std::min(theirs, Seconds(reference, kFailedRun));
    }
    std::printf("%s\n", f.name);
    std::printf("  sonvia-convert -j automatic %8.1f x realtime (%.2f s)\n", audio / mine, mine);
    std::printf("  xargs -P %-2u reference      %8.1f x realtime (%.2f s)\n", cores, audio / theirs,
                theirs);
    std::printf("  ratio (sonvia / reference)  %8.3f\n", theirs / mine);
    if (!checked.empty()) {
      std::printf("  reference with its check    %8.1f x realtime (%.2f s), ratio %.3f\n",
                  audio / theirsChecked, theirsChecked, theirsChecked / mine);
    }
    const double size = static_cast<double>(FolderBytes(out));
    const double refSize = static_cast<double>(FolderBytes(ref));
    std::printf("  output size %.1f MB, reference %.1f MB (%+.2f %%)\n", size / 1e6, refSize / 1e6,
                (size / refSize - 1) * 100);
    std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(),
                LoadAverage().c_str());
    std::fflush(stdout);
  }
  fs::remove_all(dir);
  return 0;
}
