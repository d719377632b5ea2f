// Reads the tag cells of 10,000 files (copies of sample files of the four kinds) and prints
// files per second and what each file cost in opens, reads and bytes read.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ByteReader.h"
#include "TagFilling.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFilesPerKind = 2500;

struct Kind {
  const char* label;
  const char* sample;  // in testdata/tags/real
  const char* extension;
  std::vector<std::string> paths;
};

// The copies' folder, removed at the end.
class ScratchDir {
 public:
  ScratchDir()
      : path_(fs::temp_directory_path() / ("sonvia-bench-tags-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

bool MakeCopies(const fs::path& dir, Kind& kind) {
  const fs::path sample = fs::path(SONVIA_TESTDATA_DIR) / "tags" / "real" / kind.sample;
  std::error_code error;
  for (int i = 0; i < kFilesPerKind; ++i) {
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

Figures ReadAll(const std::vector<std::string>& paths) {
  Figures f;
  const sonvia::tags::IoStats before = sonvia::tags::CurrentIoStats();
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& path : paths) {
    if (sonvia::ReadTagCells(path)) ++f.withCells;
  }
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const sonvia::tags::IoStats after = sonvia::tags::CurrentIoStats();
  f.files = paths.size();
  f.io = {after.opens - before.opens, after.reads - before.reads, after.bytes - before.bytes};
  return f;
}

void Print(const char* label, const Figures& f) {
  const double n = static_cast<double>(f.files);
  std::printf("%-12s %7zu %12.0f %11.1f %11.1f %11.0f %8zu\n", label, f.files, n / f.seconds,
              static_cast<double>(f.io.opens) / n, static_cast<double>(f.io.reads) / n,
              static_cast<double>(f.io.bytes) / n, f.withCells);
}

}  // namespace

int main() {
  std::vector<Kind> kinds = {
      {"id3v2", "mp3-id3v23-latin1-nonascii-tagonly.mp3", ".mp3", {}},
      {"id3v1", "mp3-id3v11-only.mp3", ".mp3", {}},
      {"ogg", "ogg-vorbis-utf8-nonascii.ogg", ".ogg", {}},
      {"wma", "wma-v2-cd-ecd-small.wma", ".wma", {}},
  };
  const ScratchDir dir;
  std::vector<std::string> all;
  for (Kind& kind : kinds) {
    if (!MakeCopies(dir.Path(), kind)) return 1;
    all.insert(all.end(), kind.paths.begin(), kind.paths.end());
  }
  std::printf("bench_tags: ReadTagCells on %zu files in %s\n", all.size(), dir.Path().c_str());
  std::printf("%-12s %7s %12s %11s %11s %11s %8s\n", "kind", "files", "files/s", "opens/file",
              "reads/file", "bytes/file", "filled");
  for (const Kind& kind : kinds)
    Print(kind.label, ReadAll(kind.paths));
  Print("all", ReadAll(all));
  return 0;
}
