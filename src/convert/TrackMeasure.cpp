#include "TrackMeasure.h"

#include "DecodeStream.h"
#include "FileIdentity.h"
#include "OutputFormats.h"
#include "StreamLoudness.h"

namespace sonvia::convert {

TrackMeasure::TrackMeasure(const Conversion& c, DecodeStream& stream)
    : c_(c), stream_(stream), computing_(c.replayGain != ReplayGainMode::Off) {
  if (!computing_) return;
  meter_ = MeterFor(stream);
  if (!meter_) return;
  stream.SetTap([this](std::span<const std::uint8_t> block) {
    // A meter short of memory stops measuring; the track then gets no values.
    static_cast<void>(meter_->Add(block));
  });
}

TrackMeasure::~TrackMeasure() {
  if (meter_) stream_.SetTap({});
}

std::optional<TagProperties> TrackMeasure::Tags() const {
  if (!computing_) return std::nullopt;
  if (!meter_ || meter_->failed()) return TagProperties{};
  return TrackLoudnessTags(meter_->Measure(), FormatInfo(c_.format).r128Gains);
}

void TrackMeasure::Fill(ConversionResult& result, const std::string& albumArtist) {
  if (!meter_ || meter_->failed()) return;
  result.loudness = meter_->Measure();
  if (c_.replayGain != ReplayGainMode::Album) return;
  stream_.SetTap({});
  meter_->Seal();  // kept until its album's last entry has ended: only what the album needs
  result.meter = std::make_shared<const LoudnessMeter>(std::move(*meter_));
  meter_.reset();
  result.albumArtist = albumArtist;
  result.outputStamp = StampOf(result.output);
  if (result.outputStamp && result.outputStamp->identity != result.outputIdentity)
    result.outputStamp.reset();
}

}  // namespace sonvia::convert
