/*
 * Resolves program names to executable paths and builds an environment list. The one-argument
 * FindProgram gathers the executable's own folders and PATH and passes them to the three-argument
 * overload, which does the search through FindExactly. Own folders come before PATH, so a bundled
 * program wins over a system one of the same name.
 */
#include "ProgramLookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace sonvia {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;  // an empty PATH entry means the current folder
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FindExactly(const std::string& name, const std::vector<std::string>& folders,
                        const std::string& searchPath) {
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  for (const std::string& folder : folders) {
    if (IsExecutableFile(Join(folder, name))) return Join(folder, name);
  }
  std::size_t start = 0;
  // The <= keeps an empty last entry: for "/a:" start reaches 3, equal to the size, and the
  // current folder is tried. An empty searchPath likewise gives one such entry.
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    const std::string candidate = Join(searchPath.substr(start, end - start), name);
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

bool EndsWithExe(const std::string& name) {
  // A name that is just ".exe" does not count, so stripping the ending never leaves an empty name.
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".exe";
}

}  // namespace

std::string ProgramDisplayName(const std::string& name) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  std::string shown = name.substr(name.rfind('/') + 1);
  if (EndsWithExe(shown)) shown.resize(shown.size() - 4);
  return shown;
}

std::string ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path().string();
}

std::vector<std::string> OwnProgramFolders(const std::string& exeFolder) {
  if (exeFolder.empty()) return {};
  // Resolves ".." in the text alone, without touching the disk: "/opt/bin" with "../lib/sonvia"
  // becomes "/opt/lib/sonvia".
  const std::filesystem::path installed =
      (std::filesystem::path(exeFolder) / SONVIA_ENCODER_DIR_FROM_BIN).lexically_normal();
  return {exeFolder, installed.string()};
}

std::string FindProgram(const std::string& name, const std::vector<std::string>& folders,
                        const std::string& searchPath) {
  if (name.empty()) return {};
  std::string found = FindExactly(name, folders, searchPath);
  // The full name goes through every folder and PATH entry first, so "lame.exe" late in PATH is
  // preferred to "lame" in an own folder.
  if (found.empty() && EndsWithExe(name)) {
    found = FindExactly(name.substr(0, name.size() - 4), folders, searchPath);
  }
  return found;
}

std::string FindProgram(const std::string& name, const std::string& folder,
                        const std::string& searchPath) {
  return FindProgram(name, folder.empty() ? std::vector<std::string>{} : std::vector{folder},
                     searchPath);
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  return FindProgram(name, OwnProgramFolders(ExecutableFolder()),
                     path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
}

std::vector<std::string> EncoderEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // An inherited LC_ALL is left out so that the list holds the name once, with the value added
    // below.
    if (text.rfind("LC_ALL=", 0) != 0) env.push_back(text);
  }
  env.emplace_back("LC_ALL=C.UTF-8");
  return env;
}

}  // namespace sonvia
