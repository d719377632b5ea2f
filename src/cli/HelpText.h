#pragma once

#include <string>

namespace sonvia::cli {

// The text of --help: every option, with an example.
std::string HelpText();
// The text of --version.
std::string VersionText();

}  // namespace sonvia::cli
