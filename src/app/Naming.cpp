/*
 * Builds output names and paths by plain string work, without touching the disk. A mask gets its
 * bracketed tokens replaced by cleaned tag text, while folder, extension and a free number come
 * from separate functions. Paths are split at '/' alone, and the functions that look for a dot
 * first cut the name off with FileNameOf.
 */
#include "Naming.h"

#include <string_view>

namespace sonvia {
namespace {
constexpr std::string_view kForbidden = "\\/:*?\"<>|";

struct Token {
  const char* text;
  int column;  // 1-based tag column
};
constexpr Token kTokens[] = {{"[Interpret]", 1}, {"[Titel]", 2}, {"[Album]", 3},
                             {"[Jahr]", 5},      {"[Genre]", 4}, {"[Track-Nr]", 6}};

// The search goes on behind the inserted text, so a replacement that contains the token is not
// replaced again and the loop ends.
void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}
}  // namespace

std::string CleanTagText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Without the cast, bytes from 128 up, as in UTF-8 umlauts, could count as negative and be
    // dropped as control characters.
    if (static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos) {
      continue;
    }
    out += c;
  }
  return out;
}

std::string ApplyNamingMask(const std::string& mask, const TagRow& row) {
  std::string name = mask;
  for (const Token& t : kTokens)
    ReplaceAll(name, t.text, CleanTagText(row[t.column - 1]));
  return name;
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  std::string name = FileNameOf(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string LowerExtensionOf(const std::string& path) {
  std::string name = FileNameOf(path);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

std::string OutputFolder(const std::string& outDir, const std::string& sourcePath) {
  std::string folder = outDir == kSourceFolderToken ? FolderOf(sourcePath) : outDir;
  // A source in the root, "/a.wav", has an empty folder, which becomes "/" here.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string OutputExtension(int formatIndex, int aacIndex) {
  static constexpr const char* kFormats[] = {".mp3", ".wav", ".wma", ".ogg", "", ".mp2"};
  static constexpr const char* kAac[] = {".aac", ".mp4", ".m4a", ".m4b"};
  if (formatIndex == 4) return aacIndex >= 0 && aacIndex < 4 ? kAac[aacIndex] : "";
  if (formatIndex < 0 || formatIndex > 5) return {};
  return kFormats[formatIndex];
}

std::string FirstFreePath(const std::string& path, const std::set<std::string>& taken) {
  if (!taken.contains(path)) return path;
  std::string name = FileNameOf(path);
  // The dot is looked for in the name, so one in a folder does not count: for "/a.b/song.mp3" cut
  // is 13 - (8 - 4) = 9, and the first numbered try is "/a.b/song (2).mp3".
  size_t dot = name.rfind('.');
  size_t cut = dot == std::string::npos ? path.size() : path.size() - (name.size() - dot);
  std::string stem = path.substr(0, cut);
  std::string ext = path.substr(cut);
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    if (!taken.contains(candidate)) return candidate;
  }
}

}  // namespace sonvia
