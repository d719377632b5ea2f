/*
 * Runs a program's body and turns its outcome into output, an error line and an exit code of 0 or
 * 1.
 */
#include "ProgramMain.h"

#include <cstdio>
#include <exception>

#include "FfmpegLog.h"

namespace sonvia::enc {

int ProgramMain(const char* program, int argc, char** argv,
                const std::function<RunOutcome(const std::vector<std::string>&)>& body) {
  QuietFfmpegLog();
  // Skips the program name, and copes with an argc of 0.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  RunOutcome outcome;
  try {
    outcome = body(args);
  } catch (const std::exception& e) {  // only std::bad_alloc and kin can come here
    outcome.status = Status::Fail(e.what());
  }
  if (!outcome.output.empty()) std::fputs(outcome.output.c_str(), stdout);
  // A failed flush means lost output, so it gives 1 too.
  if (outcome.status.ok()) return std::fflush(stdout) == 0 ? 0 : 1;
  std::fprintf(stderr, "%s: %s\n", program, outcome.status.message().c_str());
  return 1;
}

}  // namespace sonvia::enc
