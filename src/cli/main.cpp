// sonvia-convert: Sonvia's conversions from the command line, without a window.
#include <csignal>
#include <string>
#include <vector>

#include "MemoryPools.h"
#include "Program.h"

int main(int argc, char** argv) {
  sonvia::convert::LimitMemoryPools();
  // A file size limit fails the write (EFBIG, reported with its entry) instead of ending us.
  std::signal(SIGXFSZ, SIG_IGN);
  // A closed pipe on standard output is an EPIPE the run answers, not a death mid-write.
  ::signal(SIGPIPE, SIG_IGN);
  return sonvia::cli::RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
