#pragma once

#include <string>
#include <vector>

namespace sonvia {

// The folder of the running executable (from /proc/self/exe); empty when unknown.
std::string ExecutableFolder();

// The folders that hold the project's own encoder programs for an executable in exeFolder:
// that folder (the build tree), then the installed private folder beside its bin/ folder
// (SONVIA_ENCODER_DIR_FROM_BIN, e.g. "../lib/sonvia"). None when exeFolder is empty.
std::vector<std::string> OwnProgramFolders(const std::string& exeFolder);

// Finds the program an encoder command line names: a name with a "/" is taken as a path;
// otherwise it is looked for in each of folders in turn, then in each entry of searchPath (PATH
// syntax). A name ending in ".exe" (any case) that is not found is looked for without that
// ending. Empty when nothing executable is found.
std::string FindProgram(const std::string& name, const std::vector<std::string>& folders,
                        const std::string& searchPath);
// The same with one folder (none when empty).
std::string FindProgram(const std::string& name, const std::string& folder,
                        const std::string& searchPath);

// FindProgram in the executable's own program folders and the process's PATH.
std::string FindProgram(const std::string& name);

// The name a program is known by here, for messages: the last part of name, without a
// Windows ".exe" ("lame.exe" and "/usr/bin/lame" both give "lame").
std::string ProgramDisplayName(const std::string& name);

// The current environment with LC_ALL set to C.UTF-8, as "NAME=value" entries.
std::vector<std::string> EncoderEnvironment();

}  // namespace sonvia
