#pragma once
// Files that must be regular files: what stands under a name, and opening without ever
// blocking in open.

#include <string>

#include "UniqueFd.h"

namespace sonvia {

// What a name stands for, links followed.
enum class FileKind {
  Missing,       // nothing under the name
  Regular,       // a regular file
  Folder,        //
  Fifo,          // a named pipe
  Device,        // a character or block device
  Socket,        //
  DanglingLink,  // a symbolic link whose target does not exist
  LinkLoop,      // symbolic links that never end in a file
  Unreachable,   // a folder on the way cannot be searched, or another error
};

FileKind KindAt(const std::string& path);

// True when path names a regular file (links followed): not a folder, a FIFO or a device.
bool IsRegularFile(const std::string& path);

// Why something that is not a regular file cannot be taken as one, in German as a German system
// words it ("Ist ein Verzeichnis", "Ist eine benannte Pipe (FIFO)"); empty for Missing,
// Regular and Unreachable.
std::string NotRegularReason(FileKind kind);

// Opens path with the given access flags (O_RDONLY or O_RDWR, plus O_NOFOLLOW and the like)
// when it names a regular file. The open does not block: a FIFO or a device under the name is
// refused like a folder, a missing file or a name with a NUL in it (an invalid result). The
// descriptor is close-on-exec.
UniqueFd OpenRegularFile(const std::string& path, int flags);

}  // namespace sonvia
