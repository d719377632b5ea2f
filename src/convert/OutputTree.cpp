/*
 * Maps a source's folder below a root onto the output folder, and creates such folders level by
 * level. FolderBelowRoot yields the relative part, TreeOutputFolder joins it to the output folder
 * as plain text, and MakeFoldersInside does the disk work through MakeLevel. Prefixes are compared
 * with a closing '/', so that "/music2" does not pass as lying in "/music".
 */
#include "OutputTree.h"

#include <sys/stat.h>

#include <cerrno>

#include "Naming.h"
#include "OutputRegistry.h"
#include "SystemReason.h"

namespace sonvia::convert {
namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Empty parts count too, so "a//b" and "a/" are refused like "a/../b". The loop runs while start
// equals the size in order to see the empty part after a trailing '/'.
bool HasDotComponent(const std::string& relative) {
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return true;
    start = end + 1;
  }
  return false;
}

std::string CannotMakeText(const std::string& folder, int errnum) {
  return "Der Ordner \"" + folder + "\" kann nicht angelegt werden. " + SystemReason(errnum);
}

// Makes one level (or finds it made); why not, when it cannot.
std::optional<std::string> MakeLevel(const std::string& base, const std::string& level) {
  // Checked before stat and mkdir, because both follow links in the folders above this level.
  if (!LiesInside(base, ResolvedPath(level)))
    return "Der Ordner \"" + level + "\" führt aus dem Ausgabeordner hinaus.";
  struct stat st {};
  if (::stat(level.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return CannotMakeText(level, ENOTDIR);
  }
  if (::mkdir(level.c_str(), 0777) == 0) return std::nullopt;
  // Copied at once, since the stat below may overwrite errno.
  const int error = errno;
  // Another thread or process can make the folder between stat and mkdir; that counts as success
  // if it is a directory.
  if (error == EEXIST && ::stat(level.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return std::nullopt;
  return CannotMakeText(level, error);
}

}  // namespace

std::string FolderBelowRoot(const std::string& root, const std::string& source) {
  const std::string prefix = WithSlash(root);
  const std::string folder = FolderOf(source);
  if (folder.size() <= prefix.size() || folder.compare(0, prefix.size(), prefix) != 0) return {};
  std::string relative = folder.substr(prefix.size());
  if (HasDotComponent(relative)) return {};
  return relative;
}

std::string TreeOutputFolder(const std::string& outFolder, const std::string& root,
                             const std::string& source) {
  const std::string relative = FolderBelowRoot(root, source);
  return relative.empty() ? WithSlash(outFolder) : WithSlash(WithSlash(outFolder) + relative);
}

std::optional<std::string> MakeFoldersInside(const std::string& base, const std::string& folder) {
  const std::string prefix = WithSlash(base);
  const std::string target = WithSlash(folder);
  if (target.compare(0, prefix.size(), prefix) != 0)
    return "Der Ordner \"" + folder + "\" führt aus dem Ausgabeordner hinaus.";
  // For base "/out" and folder "/out/a/b" this makes "/out/a", then "/out/a/b". When folder is
  // base itself, no '/' is left to find and nothing is made.
  for (std::size_t end = target.find('/', prefix.size()); end != std::string::npos;
       end = target.find('/', end + 1)) {
    if (auto error = MakeLevel(prefix, target.substr(0, end))) return error;
  }
  return std::nullopt;
}

}  // namespace sonvia::convert
