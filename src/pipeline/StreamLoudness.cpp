/*
 * Creates a meter matched to a decode stream's format and, for a whole file, pumps decoded blocks
 * through it until the stream ends.
 */
#include "StreamLoudness.h"

#include <vector>

namespace sonvia {

namespace {

MeterSample MeterSampleOf(PcmSample sample) {
  switch (sample) {
    case PcmSample::U8:
      return MeterSample::U8;
    case PcmSample::S16:
      return MeterSample::S16;
    case PcmSample::S24:
      return MeterSample::S24;
    case PcmSample::F32:
      return MeterSample::Float;
  }
  return MeterSample::S16;
}

}  // namespace

std::optional<LoudnessMeter> MeterFor(const DecodeStream& stream) {
  const MeterSample format = MeterSampleOf(stream.sample());
  return LoudnessMeter::Create(static_cast<int>(stream.rate()), static_cast<int>(stream.channels()),
                               format, stream.channelMask());
}

std::optional<LoudnessMeter> MeasureFile(const std::string& path) {
  const auto stream = DecodeStream::Open(path).stream;
  if (!stream) return std::nullopt;
  auto meter = MeterFor(*stream);
  if (!meter) return std::nullopt;
  // A block may end inside a frame: 65536 bytes leave 4 over with 6-byte frames (stereo S24). The
  // meter carries these into the next Add.
  std::vector<std::uint8_t> block(65536);
  while (stream->active()) {
    const std::size_t n = stream->Read(block.data(), block.size());
    if (n == 0) break;
    if (!meter->Add(std::span<const std::uint8_t>(block.data(), n))) return std::nullopt;
  }
  // The loop ends the same way on failure as at the end, so this check keeps a partial measurement
  // from being returned.
  if (stream->failed()) return std::nullopt;
  return meter;
}

}  // namespace sonvia
