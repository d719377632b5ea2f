#pragma once
// The type of a file as its name tells it.

#include <string>

namespace sonvia::tags {

// The extension of the file name (from its last dot, dot included), A to Z lower-cased; empty
// when the name has no dot.
std::string LowerExtension(const std::string& path);

}  // namespace sonvia::tags
