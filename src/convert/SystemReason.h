#pragma once

#include <string>

#include "FileIdentity.h"

namespace sonvia::convert {

// The system's reason for errnum in German, as a German system would word it.
std::string SystemReason(int errnum);

// "Die Datei "<path>" kann nicht erstellt werden. <reason>"
std::string CannotCreateText(const std::string& path, int errnum);

// Why an output cannot take the place of what stands at path (a folder, a FIFO, a dangling
// link...): "Die Datei "<path>" kann nicht erstellt werden. <what is there>"
std::string CannotReplaceText(const std::string& path, const Standing& standing);

}  // namespace sonvia::convert
