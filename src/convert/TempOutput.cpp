#include "TempOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <random>

#include "DiskSync.h"
#include "Naming.h"

namespace sonvia::convert {
namespace {

// The first eight letters and digits of a file's first line ("" when it cannot be read).
std::string IdOf(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::string id;
  for (char c : line) {
    if (id.size() == 8) break;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) id += c;
  }
  return id.size() == 8 ? id : std::string("00000000");
}

// This machine and this boot of it, as the temporary names carry them.
const std::string& MachineId() {
  static const std::string id = IdOf("/etc/machine-id");
  return id;
}
const std::string& BootId() {
  static const std::string id = IdOf("/proc/sys/kernel/random/boot_id");
  return id;
}

std::string RandomPart() {
  thread_local std::mt19937 random{std::random_device{}()};
  char text[16];
  std::snprintf(text, sizeof text, "%06x", static_cast<unsigned>(random() & 0xFFFFFF));
  return text;
}

// The final name's extension as written (only the letters after the last dot of the name).
std::string ExtensionOf(const std::string& path) {
  const std::string name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::optional<FileIdentity> IdentityAt(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> IdentityOfFd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// The parts of a temporary name: machine, boot, process id; false for a name not of ours.
struct TempName {
  std::string machine, boot;
  long pid = 0;
};
std::optional<TempName> ParseTempName(const std::string& name) {
  const std::string prefix = kTempPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  // MACHINE(8)-BOOT(8)-PID-RANDOM(6)[.ext]
  const std::string rest = name.substr(prefix.size());
  if (rest.size() < 8 + 1 + 8 + 1 + 1 + 1 + 6 || rest[8] != '-' || rest[17] != '-')
    return std::nullopt;
  TempName t{rest.substr(0, 8), rest.substr(9, 8), 0};
  std::size_t i = 18;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && t.pid < 100000000) {
    t.pid = t.pid * 10 + (rest[i] - '0');
    ++i;
  }
  if (i == 18 || i >= rest.size() || rest[i] != '-' || t.pid <= 0) return std::nullopt;
  return t;
}

bool ProcessGone(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

namespace {
std::string FolderPathOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  return folder.empty() ? (path.starts_with('/') ? "/" : ".") : folder;
}
}  // namespace

UniqueFd OpenOutputFolder(const std::string& path) {
  return UniqueFd(::open(FolderPathOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::optional<TempOutput> TempOutput::Create(const std::string& finalPath, bool unnamed, int* error,
                                             int folder) {
  TempOutput t;
  t.folderPath_ = FolderPathOf(finalPath);
  t.folder_.Reset(folder >= 0 ? ::fcntl(folder, F_DUPFD_CLOEXEC, 0)
                              : ::open(t.folderPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!t.folder_.Valid()) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  if (unnamed) {
    t.file_.Reset(::openat(t.folder_.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (t.file_.Valid()) {
      t.unnamed_ = true;
      t.path_ = "/proc/self/fd/" + std::to_string(t.file_.Get());
      return t;
    }
    // Where the file system has no unnamed files, a named one; any other failure is one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      if (error != nullptr) *error = errno;
      return std::nullopt;
    }
  }
  const std::string stem = std::string(kTempPrefix) + MachineId() + "-" + BootId() + "-" +
                           std::to_string(::getpid()) + "-";
  const std::string extension = ExtensionOf(finalPath);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem + RandomPart() + extension;
    t.file_.Reset(
        ::openat(t.folder_.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (t.file_.Valid()) {
      t.name_ = std::move(name);
      t.path_ = (t.folderPath_ == "/" ? "/" : t.folderPath_ + "/") + t.name_;
      return t;
    }
    if (errno != EEXIST) break;
  }
  if (error != nullptr) *error = errno;
  return std::nullopt;
}

TempOutput::~TempOutput() {
  Remove();
}

bool TempOutput::Remove() {
  if (done_ || !file_.Valid()) return true;
  bool removed = true;
  if (!name_.empty()) {
    // Only the very file of ours, never what something else put under its name.
    const auto there = IdentityAt(folder_.Get(), name_);
    if (there && there == IdentityOfFd(file_.Get())) {
      removed = ::unlinkat(folder_.Get(), name_.c_str(), 0) == 0;
    }
    if (removed) name_.clear();
  }
  file_.Reset();
  done_ = removed;
  return removed;
}

// Gives the unnamed file a hidden name of its own (to be renamed from).
bool TempOutput::LinkAs(const std::string& name) {
  return ::linkat(AT_FDCWD, path_.c_str(), folder_.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Puts the file at name in place of the expected file: swapped with what stands there, which is
// removed when it is the expected one and swapped back otherwise. 0 or the errno.
int TempOutput::Replace(const std::string& name, const FileIdentity& expected) {
  const int folder = folder_.Get();
  if (::renameat2(folder, name_.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == ENOENT) {
      // The expected file went meanwhile: the name is free unless something new took it.
      if (::renameat2(folder, name_.c_str(), folder, name.c_str(), RENAME_NOREPLACE) != 0)
        return errno;
      return 0;
    }
    if (errno != EINVAL) return errno;
    // No exchange on this file system: replaced only after a look at what is there.
    if (IdentityAt(folder, name) != expected) return EEXIST;
    return ::renameat(folder, name_.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
  }
  if (IdentityAt(folder, name_) == expected) {
    ::unlinkat(folder, name_.c_str(), 0);
    return 0;
  }
  // Something else stood there: it goes back to its name, ours back to its own.
  ::renameat2(folder, name_.c_str(), folder, name.c_str(), RENAME_EXCHANGE);
  return EEXIST;
}

TempOutput::Committed TempOutput::Commit(const std::string& finalPath,
                                         const std::optional<FileIdentity>& expected, bool syncData,
                                         bool syncFolder) {
  Committed c;
  const std::string name = FileNameOf(finalPath);
  struct stat here {
  }, there{};
  if (::fstat(folder_.Get(), &here) != 0 || ::stat(folderPath_.c_str(), &there) != 0 ||
      here.st_dev != there.st_dev || here.st_ino != there.st_ino) {
    c.error = ENOENT;  // the folder was moved or removed meanwhile
    return c;
  }
  if (syncData && !SyncFile(file_.Get(), path_)) {
    c.error = errno != 0 ? errno : EIO;
    return c;
  }
  const int folder = folder_.Get();
  int error = 0;
  if (unnamed_ && !expected) {
    if (!LinkAs(name)) error = errno;
  } else {
    if (unnamed_) {
      // A hidden name first: the expected file is swapped out from it.
      const std::string hidden = std::string(kTempPrefix) + MachineId() + "-" + BootId() + "-" +
                                 std::to_string(::getpid()) + "-" + RandomPart() +
                                 ExtensionOf(finalPath);
      if (!LinkAs(hidden)) {
        c.error = errno;
        return c;
      }
      name_ = hidden;
    }
    if (expected) {
      error = Replace(name, *expected);
    } else if (::renameat2(folder, name_.c_str(), folder, name.c_str(), RENAME_NOREPLACE) != 0) {
      error = errno;
      if (error == EINVAL) {
        // No such rename on this file system: a link never replaces either.
        error = ::linkat(folder, name_.c_str(), folder, name.c_str(), 0) == 0 ? 0 : errno;
        if (error == 0) ::unlinkat(folder, name_.c_str(), 0);
      }
    }
  }
  if (error != 0) {
    c.error = error;
    return c;
  }
  name_.clear();
  done_ = true;
  c.identity = IdentityOfFd(file_.Get());
  file_.Reset();
  if (syncFolder && !SyncFolder(folderPath_)) {
    c.error = errno != 0 ? errno : EIO;
    c.ok = false;
    return c;
  }
  c.ok = true;
  return c;
}

int RemoveStaleTempFiles(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    ::close(fd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    const auto parsed = ParseTempName(name);
    if (!parsed || parsed->machine != MachineId()) continue;
    if (parsed->boot == BootId() && (parsed->pid == ::getpid() || !ProcessGone(parsed->pid)))
      continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    if (::unlinkat(::dirfd(dir.get()), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

}  // namespace sonvia::convert
