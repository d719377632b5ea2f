#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "Result.h"

namespace sonvia::enc {

// Writes raw AAC frames as an ADTS stream: a 7-byte header in front of every frame, nothing
// else (no tags). A stream without a standard channel configuration (7 channels) carries its
// program config element in the first frame, as FFmpeg's adts muxer writes it.
class AdtsWriter {
 public:
  // config: the encoder's AudioSpecificConfig (AAC LC, a sampling-frequency index).
  static Result<AdtsWriter> Create(std::span<const std::uint8_t> config, OutputFile& out);

  Status Write(std::span<const std::uint8_t> frame);

 private:
  AdtsWriter(OutputFile& out) : out_(&out) {}

  OutputFile* out_;
  int objectType_ = 0;
  int frequencyIndex_ = 0;
  int channelConfig_ = 0;
  std::vector<std::uint8_t> pce_;  // written once, in the first frame
};

// The program config element of an AudioSpecificConfig with channel configuration 0, as the
// raw data block element ADTS carries (ID_PCE first); empty when config has none.
std::vector<std::uint8_t> ProgramConfigElement(std::span<const std::uint8_t> config);

}  // namespace sonvia::enc
