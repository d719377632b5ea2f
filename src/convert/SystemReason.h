#pragma once

#include <string>

namespace sonvia::convert {

// The system's reason for errnum in German, as a German system would word it.
std::string SystemReason(int errnum);

// "Die Datei "<path>" kann nicht erstellt werden. <reason>"
std::string CannotCreateText(const std::string& path, int errnum);
std::string CannotCreateText(const std::string& path, const std::string& reason);

}  // namespace sonvia::convert
