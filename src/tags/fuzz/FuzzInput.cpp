/*
 * Turns the bytes of a fuzz run into a file on disk and aborts on a text that breaks the UTF-8
 * rule, which libFuzzer records as a crash. Paths are kept by extension, so later runs overwrite
 * the same few files.
 */
#include "FuzzInput.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "TextCodec.h"

namespace sonvia::fuzz {
namespace {

// The scratch files, removed when the process ends.
struct ScratchFiles {
  std::map<std::string, std::string> paths;
  ~ScratchFiles() {
    for (const auto& [ext, path] : paths)
      std::remove(path.c_str());
  }
  const std::string& PathFor(const std::string& extension) {
    auto it = paths.find(extension);
    if (it != paths.end()) return it->second;
    const char* dir = std::getenv("TMPDIR");
    const std::string base = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    // The process id keeps parallel fuzzer processes from overwriting each other's files.
    const std::string path = base + "/sonvia-fuzz-" + std::to_string(::getpid()) + extension;
    return paths.emplace(extension, path).first->second;
  }
};

ScratchFiles& Scratch() {
  static ScratchFiles files;
  return files;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string WriteInput(const std::uint8_t* data, std::size_t size, const std::string& extension) {
  const std::string& path = Scratch().PathFor(extension);
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  // An empty input skips fwrite and leaves an empty file. The file is closed on return, so the
  // data is flushed before the caller opens the path.
  if (!file || (size > 0 && std::fwrite(data, 1, size, file.get()) != size)) {
    std::fprintf(stderr, "cannot write the scratch file %s\n", path.c_str());
    std::abort();
  }
  return path;
}

void CheckUtf8(const std::string& text) {
  // Sanitising leaves valid text unchanged, so a difference means invalid bytes.
  if (tags::SanitizeUtf8(text) != text) {
    std::fprintf(stderr, "a reader gave a text that is not UTF-8\n");
    std::abort();
  }
}

void CheckUtf8(const std::u16string& text) {
  CheckUtf8(tags::Utf16ToUtf8(text));
}

}  // namespace sonvia::fuzz
