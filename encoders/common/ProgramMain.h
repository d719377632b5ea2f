#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Result.h"

namespace sonvia::enc {

// What a program run asks for: a status, and text for standard output (help).
struct RunOutcome {
  Status status = Status::Ok();
  std::string output;
};

// Runs body with the arguments after the program name, with FFmpeg's log quiet; prints its
// output, or "<program>: <reason>" as one line on standard error. Returns the exit code.
int ProgramMain(const char* program, int argc, char** argv,
                const std::function<RunOutcome(const std::vector<std::string>&)>& body);

}  // namespace sonvia::enc
