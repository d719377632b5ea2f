#pragma once

#include <string>
#include <vector>

namespace sonvia::test {

struct RunResult {
  int exitCode = -1;  // -1 when the program could not start or did not end normally
  std::string out;    // its standard output
  std::string err;    // its standard error
};

// Runs program (a path, or a name looked up on PATH) with args, standard input from stdinFile
// (empty: /dev/null), and collects its exit code and output.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& stdinFile = "");

// Number of lines in text ("a\n" is one line, "" none).
int LineCount(const std::string& text);

}  // namespace sonvia::test
