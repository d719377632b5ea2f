// faac: AAC encoder for Sonvia, on libavcodec's native AAC encoder.
#include "FaacEncoder.h"
#include "FaacOptions.h"
#include "InputStream.h"
#include "ProgramMain.h"

namespace {

// The help text is answered before the input is opened, so --help needs no readable input. The
// stream handed to EncodeAac is a borrowed handle; input owns it and must stay alive until the
// encoder returns.
sonvia::enc::RunOutcome Run(const std::vector<std::string>& args) {
  using namespace sonvia::enc;
  Result<FaacOptions> options = ParseFaacOptions(args);
  if (!options.ok()) return {options.status(), ""};
  if (options.value().help) return {Status::Ok(), FaacHelp()};
  Result<InputStream> input = InputStream::Open(options.value().input);
  if (!input.ok()) return {input.status(), ""};
  return {EncodeAac(options.value(), input.value().get()), ""};
}

}  // namespace

int main(int argc, char** argv) {
  return sonvia::enc::ProgramMain("faac", argc, argv, Run);
}
