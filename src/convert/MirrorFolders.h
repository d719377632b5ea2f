#pragma once

#include <optional>
#include <string>

namespace sonvia::convert {

// The library and the mirror folder of a mirror run, as absolute paths with links resolved and
// no trailing '/'.
struct MirrorFolders {
  std::string library;
  std::string mirror;
};

struct [[nodiscard]] MirrorFoldersCheck {
  std::optional<MirrorFolders> folders;
  std::string error;  // German, for the user, when folders is empty
};

// Checks LIBRARY and MIRROR before anything is written: both exist and are folders, the library
// can be read and the mirror written, and they are neither the same folder nor one inside the
// other (links followed).
MirrorFoldersCheck CheckMirrorFolders(const std::string& library, const std::string& mirror);

}  // namespace sonvia::convert
