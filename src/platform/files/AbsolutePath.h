#pragma once

#include <string>

namespace sonvia {

// path made absolute against the current folder, "." and ".." parts and trailing slashes taken
// out by the spelling alone (links are not resolved). A path that cannot be made absolute comes
// back as it is.
std::string AbsolutePath(const std::string& path);

}  // namespace sonvia
