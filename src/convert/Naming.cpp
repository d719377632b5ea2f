/*
 * Builds output names and paths as byte strings with '/' between folders, and tests whether a path
 * stays within a folder. A name comes from a mask filled with cleaned tag texts or from the
 * source's own name; OutputPathOf joins it with folder and extension, and FirstFreePathBy numbers
 * the result until it is not taken. Both steps go through FitName, so numbered names obey the same
 * byte limit. Only the folder test at the end looks at the disk.
 */
#include "Naming.h"

#include <filesystem>
#include <string_view>
#include <system_error>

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
// replaced again. from must not be empty: an empty one matches at every position and the loop
// would not end.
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
    // Without the cast, UTF-8 bytes from 128 up would be negative where char is signed and would
    // be dropped as control characters.
    if (static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos) {
      continue;
    }
    out += c;
  }
  // Tested after the dropping, so that a text like "..?" is caught too.
  if (out == "." || out == "..") return {};
  return out;
}

// Only the tag texts are cleaned: a '/' in the mask stays and makes a subfolder, while one in a
// tag goes ("AC/DC" gives "ACDC").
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
  // FolderOf gives an empty text for "/a.mp3"; the added '/' makes it the root folder.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string FitName(const std::string& stem, const std::string& suffix) {
  if (stem.size() + suffix.size() <= kMaxNameBytes) return stem + suffix;
  // A 300-byte stem with ".mp3" keeps 255 - 4 = 251 bytes. The suffix is never cut.
  std::size_t keep = suffix.size() < kMaxNameBytes ? kMaxNameBytes - suffix.size() : 0;
  // Never cut inside a UTF-8 sequence: back up to the start of a character.
  while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
    --keep;
  return stem.substr(0, keep) + suffix;
}

std::string OutputPathOf(const std::string& folder, const std::string& name,
                         const std::string& extension, const std::string& sourcePath) {
  std::string last = FileNameOf(name);
  std::string inner = name.substr(0, name.size() - last.size());
  // A name of "Album/" keeps "Album/" as inner and takes the source's name as its last part.
  if (last.empty()) last = BaseNameOf(sourcePath);
  return folder + inner + FitName(last, extension);
}

std::string NumberedPath(const std::string& path, int n) {
  const std::string name = FileNameOf(path);
  const std::string folder = path.substr(0, path.size() - name.size());
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  // Number and extension together are the suffix, so shortening takes from the stem alone: "
  // (2).mp3" leaves it 247 bytes.
  return folder + FitName(stem, " (" + std::to_string(n) + ")" + ext);
}

std::string FirstFreePathBy(const std::string& path,
                            const std::function<bool(const std::string&)>& taken) {
  std::string candidate = path;
  // Numbers the original path, not the last candidate, which would give "a (2) (3).mp3".
  for (int n = 2; taken(candidate); ++n)
    candidate = NumberedPath(path, n);
  return candidate;
}

std::string FirstFreePath(const std::string& path, const std::set<std::string>& taken) {
  return FirstFreePathBy(path, [&](const std::string& p) { return taken.contains(p); });
}

namespace {
// Compares whole parts, so "/music2/a" does not start with "/music"; equal paths do match.
bool StartsWithFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the trailing separator's empty part
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// The deepest existing ancestor of path, resolved, with the rest appended as written.
std::filesystem::path ResolvedAsFarAsItExists(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path existing = path;
  fs::path rest;
  while (!existing.empty() && !fs::exists(existing, error)) {
    // Joining an empty rest would add a trailing separator, hence the case for the first part.
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
  fs::path resolved = fs::canonical(existing, error);
  if (error) return path;
  return rest.empty() ? resolved : resolved / rest;
}
}  // namespace

bool LiesInside(const std::string& folder, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path f = fs::absolute(folder, error).lexically_normal();
  const fs::path p = fs::absolute(path, error).lexically_normal();
  // The folder itself does not count as inside it.
  if (error || !StartsWithFolder(p, f) || p == f) return false;
  const fs::path rf = ResolvedAsFarAsItExists(f);
  const fs::path rp = ResolvedAsFarAsItExists(p.parent_path()) / p.filename();
  return StartsWithFolder(rp.lexically_normal(), rf.lexically_normal());
}

}  // namespace sonvia
