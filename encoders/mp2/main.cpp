// sonvia-mp2: MPEG Layer II encoder for Sonvia with lame's command line, on libavcodec.
#include "InputStream.h"
#include "Mp2Encoder.h"
#include "Mp2Options.h"
#include "ProgramMain.h"

namespace {

sonvia::enc::RunOutcome Run(const std::vector<std::string>& args) {
  using namespace sonvia::enc;
  Result<Mp2Options> options = ParseMp2Options(args);
  if (!options.ok()) return {options.status(), ""};
  if (options.value().help) return {Status::Ok(), Mp2Help()};
  Result<InputStream> input = InputStream::Open(options.value().input);
  if (!input.ok()) return {input.status(), ""};
  return {EncodeMp2(options.value(), input.value().get()), ""};
}

}  // namespace

int main(int argc, char** argv) {
  return sonvia::enc::ProgramMain("sonvia-mp2", argc, argv, Run);
}
