// sonvia-convert: Sonvia's conversions from the command line, without a window.
#include <string>
#include <vector>

#include "Program.h"

int main(int argc, char** argv) {
  return sonvia::cli::RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
