#pragma once

#include <string>
#include <vector>

namespace sonvia {

// The folder of the running executable (from /proc/self/exe); empty when unknown.
std::string ExecutableFolder();

// Finds the program an encoder command line names: a name with a "/" is taken as a path;
// otherwise it is looked for in folder, then in each entry of searchPath (PATH syntax). A name
// ending in ".exe" (any case) that is not found is looked for without that ending. Empty when
// nothing executable is found.
std::string FindProgram(const std::string& name, const std::string& folder,
                        const std::string& searchPath);

// FindProgram in the executable's folder and the process's PATH.
std::string FindProgram(const std::string& name);

// The current environment with LC_ALL set to C.UTF-8, as "NAME=value" entries.
std::vector<std::string> EncoderEnvironment();

}  // namespace sonvia
