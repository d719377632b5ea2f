#pragma once

#include <string>

#include "Naming.h"

namespace sonvia::cli {

// The six tag cells of a source as the window's table gets them when the file is added; empty
// cells when its type has no reader or it cannot be read.
TagRow TagCellsFor(const std::string& path);

}  // namespace sonvia::cli
