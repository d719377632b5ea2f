#pragma once

#include <optional>
#include <string>

#include "FileIdentity.h"
#include "UniqueFd.h"

namespace sonvia::convert {

// An output written in its final folder and given its final name only when complete. Where the
// folder's file system allows it the file has no name at all until then (O_TMPFILE), so that
// nothing of it can be left behind, not even by a killed process; elsewhere it is a hidden file
// named after this process (".sonvia-MACHINE-BOOT-PID-RANDOM" and the final extension, which
// encoders choose their container by). Everything is done through the folder's descriptor, so
// a folder moved meanwhile loses nothing and keeps nothing of ours.
class TempOutput {
 public:
  // unnamed: without a name where the file system allows it. folder: the final folder already
  // opened (O_PATH), or -1. On failure: the errno.
  static std::optional<TempOutput> Create(const std::string& finalPath, bool unnamed, int* error,
                                          int folder = -1);

  TempOutput(TempOutput&& other) noexcept = default;
  TempOutput& operator=(TempOutput&&) = delete;
  TempOutput(const TempOutput&) = delete;
  ~TempOutput();

  // The path writers write to: the hidden file, or /proc/self/fd/N of the unnamed one.
  const std::string& path() const { return path_; }
  bool unnamed() const { return unnamed_; }
  // The descriptor writers may hand on (an encoder program gets it under the same number).
  int fd() const { return file_.Get(); }

  struct Committed {
    bool ok = false;
    int error = 0;  // EEXIST: something stands at the name that may not be replaced
    std::optional<FileIdentity> identity;  // of the output now at its final name
  };
  // Syncs the file (when syncData), then gives it finalName in its folder (when syncFolder,
  // the folder's names are synced afterwards). Nothing at the name is ever replaced unless it is
  // the very file expected (what stood there when the entry was named); a file that appeared since,
  // or stands there in place of the expected one, makes EEXIST and leaves everything as it was.
  // ENOENT when the folder is no longer where it was.
  Committed Commit(const std::string& finalPath, const std::optional<FileIdentity>& expected,
                   bool syncData, bool syncFolder);
  // Removes what is left of the file; true when nothing is left.
  bool Remove();

 private:
  TempOutput() = default;
  bool LinkAs(const std::string& name);
  int Replace(const std::string& name, const FileIdentity& expected);

  UniqueFd folder_;  // the output folder (O_PATH)
  UniqueFd file_;    // the output
  std::string folderPath_;
  std::string name_;  // the hidden name; empty for an unnamed file or once it has none
  std::string path_;
  bool unnamed_ = false;
  bool done_ = false;  // committed or removed
};

// The folder of path opened to work in (O_PATH); invalid when it cannot be.
UniqueFd OpenOutputFolder(const std::string& path);

// The hidden temporary name's prefix.
inline constexpr const char* kTempPrefix = ".sonvia-";

// Removes in folder the hidden temporary files of processes of this machine that no longer
// run (a killed earlier run's); every other file stays. Returns how many were removed.
int RemoveStaleTempFiles(const std::string& folder);

}  // namespace sonvia::convert
