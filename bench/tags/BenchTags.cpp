// Reads the tag cells of 10,000 files (copies of sample files of four kinds) with the ID3, Ogg
// and WMA readers, and of 10,000 FLAC and M4A files with TagLib (ReadSourceTagCells), and
// prints files per second; for the ID3, Ogg and WMA readers also what each file cost in opens,
// reads and bytes read.

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "ByteReader.h"
#include "SourceTagCells.h"
#include "TagFilling.h"

namespace fs = std::filesystem;

#include "../common/BenchShell.h"

namespace {

using Reader = std::optional<std::array<std::string, 6>> (*)(const std::string&);

// One row of the benchmark: a sample file, how many copies of it to read and the reader to time.
// paths starts empty and is filled by MakeCopies, which therefore has to run before ReadAll.
struct Kind {
  const char* label;
  const char* sample;  // in testdata/tags/real
  const char* extension;
  int copies;
  Reader reader;
  std::vector<std::string> paths;
};

// Names the copies by label and index, for example ogg-0.ogg to ogg-2499.ogg. All kinds share one
// folder, so each needs its own label: a repeated name would be overwritten without an error.
// Stops at the first failed copy.
bool MakeCopies(const fs::path& dir, Kind& kind) {
  const fs::path sample = fs::path(SONVIA_TESTDATA_DIR) / "tags" / "real" / kind.sample;
  std::error_code error;
  for (int i = 0; i < kind.copies; ++i) {
    const fs::path copy =
        dir / (std::string(kind.label) + "-" + std::to_string(i) + kind.extension);
    if (!fs::copy_file(sample, copy, fs::copy_options::overwrite_existing, error)) {
      std::fprintf(stderr, "cannot copy %s: %s\n", sample.c_str(), error.message().c_str());
      return false;
    }
    kind.paths.push_back(copy.string());
  }
  return true;
}

struct Figures {
  double seconds = 0;
  std::size_t files = 0;
  std::size_t withCells = 0;
  sonvia::tags::IoStats io;
};

Figures ReadAll(const std::vector<std::string>& paths, Reader reader) {
  Figures f;
  // The counters are read on both sides of the loop, and their difference is what this pass alone
  // cost.
  const sonvia::tags::IoStats before = sonvia::tags::CurrentIoStats();
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& path : paths) {
    // Only whether a reader gave cells is counted; the cells themselves are dropped.
    if (reader(path)) ++f.withCells;
  }
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const sonvia::tags::IoStats after = sonvia::tags::CurrentIoStats();
  f.files = paths.size();
  f.io = {after.opens - before.opens, after.reads - before.reads, after.bytes - before.bytes};
  return f;
}

void Print(const char* label, const Figures& f) {
  const double n = static_cast<double>(f.files);
  std::printf("%-12s %7zu %12.0f", label, f.files, n / f.seconds);
  // Without a counted open there is nothing to average, so dashes are printed instead of zeros
  // that would look like measurements.
  if (f.io.opens == 0) {
    std::printf(" %11s %11s %11s %8zu\n", "-", "-", "-", f.withCells);
    return;
  }
  std::printf(" %11.1f %11.1f %11.0f %8zu\n", static_cast<double>(f.io.opens) / n,
              static_cast<double>(f.io.reads) / n, static_cast<double>(f.io.bytes) / n,
              f.withCells);
}

// Reads every kind, then all of them together.
void Run(const char* title, std::vector<Kind>& kinds, const fs::path& dir) {
  // The joined list keeps the order of the table, one kind after the other.
  std::vector<std::string> all;
  for (Kind& kind : kinds)
    all.insert(all.end(), kind.paths.begin(), kind.paths.end());
  std::printf("%s on %zu files in %s\n", title, all.size(), dir.c_str());
  std::printf("%-12s %7s %12s %11s %11s %11s %8s\n", "kind", "files", "files/s", "opens/file",
              "reads/file", "bytes/file", "filled");
  for (const Kind& kind : kinds)
    Print(kind.label, ReadAll(kind.paths, kind.reader));
  // The joined list is read with the first kind's reader, so all kinds of one table must share the
  // same reader, and the table must not be empty.
  Print("all", ReadAll(all, kinds.front().reader));
}

}  // namespace

int main() {
  // Four kinds of 2,500 copies here and two of 5,000 below: both tables come to 10,000 files.
  std::vector<Kind> own = {
      {"id3v2", "mp3-id3v23-latin1-nonascii-tagonly.mp3", ".mp3", 2500, sonvia::ReadTagCells, {}},
      {"id3v1", "mp3-id3v11-only.mp3", ".mp3", 2500, sonvia::ReadTagCells, {}},
      {"ogg", "ogg-vorbis-utf8-nonascii.ogg", ".ogg", 2500, sonvia::ReadTagCells, {}},
      {"wma", "wma-v2-cd-ecd-small.wma", ".wma", 2500, sonvia::ReadTagCells, {}},
  };
  std::vector<Kind> taglib = {
      {"flac", "flac-vorbiscomment.flac", ".flac", 5000, sonvia::ReadSourceTagCells, {}},
      {"m4a", "m4a-aac-ilst.m4a", ".m4a", 5000, sonvia::ReadSourceTagCells, {}},
  };
  const sonvia::bench::BenchFolder dir;
  // Every copy is made before the first run, which keeps the copying out of the timings.
  for (std::vector<Kind>* kinds : {&own, &taglib}) {
    for (Kind& kind : *kinds) {
      if (!MakeCopies(dir.Path(), kind)) return 1;
    }
  }
  Run("bench_tags: ReadTagCells (the ID3, Ogg and WMA readers)", own, dir.Path());
  Run("bench_tags: ReadSourceTagCells (TagLib)", taglib, dir.Path());
  return 0;
}
