#pragma once

#include <string>
#include <vector>

namespace sonvia::cli {

// sonvia-convert as a whole: reads the arguments (without the program's name), the settings
// and the inputs, runs the conversions and returns the exit status.
[[nodiscard]] int RunProgram(const std::vector<std::string>& args);

}  // namespace sonvia::cli
