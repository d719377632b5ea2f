/*
 * Decides whether two folders can serve as library and mirror, and returns their resolved paths or
 * a German message. Each folder is first checked by itself for existence, type and access; only
 * then are both resolved and compared with each other. The first problem found ends the check, and
 * nothing is written.
 */
#include "MirrorFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace sonvia::convert {
namespace {

// realpath() allocates its result with malloc, so the pointer is released with free; nothing is
// returned when the path cannot be resolved.
std::optional<std::string> RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool Inside(const std::string& folder, const std::string& path) {
  // The added slash keeps "/music2" from counting as inside "/music". The root needs its own case,
  // because "/" plus a slash would be no prefix of "/music".
  return folder == "/" ? path != "/" : path.starts_with(folder + "/");
}

// Why folder cannot serve as what (German, with its article: "Die Bibliothek"), nothing when it
// can; access is checked for the given mode.
std::optional<std::string> FolderProblem(const std::string& what, const std::string& folder,
                                         int mode, const char* cannot) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0)
    return what + " \"" + folder + "\" gibt es nicht.";
  if (!S_ISDIR(st.st_mode)) return what + " \"" + folder + "\" ist kein Ordner.";
  if (::access(folder.c_str(), mode) != 0) return what + " \"" + folder + "\" " + cannot;
  return std::nullopt;
}

MirrorFoldersCheck Error(std::string text) {
  return {std::nullopt, std::move(text)};
}

}  // namespace

MirrorFoldersCheck CheckMirrorFolders(const std::string& library, const std::string& mirror) {
  if (auto problem =
          FolderProblem("Die Bibliothek", library, R_OK | X_OK, "kann nicht gelesen werden."))
    return Error(*problem);
  if (auto problem = FolderProblem("Der Spiegelordner", mirror, R_OK | W_OK | X_OK,
                                   "kann nicht beschrieben werden."))
    return Error(*problem);
  // Compared only after resolving, since a link or a ".." could otherwise hide that one folder
  // lies in the other.
  const auto lib = RealPath(library);
  const auto mir = RealPath(mirror);
  if (!lib) return Error("Die Bibliothek \"" + library + "\" kann nicht gelesen werden.");
  if (!mir) return Error("Der Spiegelordner \"" + mirror + "\" kann nicht gelesen werden.");
  if (*lib == *mir)
    return Error("Bibliothek und Spiegelordner sind derselbe Ordner (\"" + *lib + "\").");
  if (Inside(*lib, *mir))
    return Error("Der Spiegelordner \"" + mirror + "\" liegt in der Bibliothek \"" + library +
                 "\".");
  if (Inside(*mir, *lib))
    return Error("Die Bibliothek \"" + library + "\" liegt im Spiegelordner \"" + mirror + "\".");
  // Hands on the resolved paths, not the given ones, so that later path prefixes match what was
  // checked here.
  return {MirrorFolders{*lib, *mir}, {}};
}

}  // namespace sonvia::convert
