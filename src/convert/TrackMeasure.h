#pragma once

#include <optional>

#include "CarriedTags.h"
#include "Conversion.h"
#include "ConversionResult.h"
#include "LoudnessMeter.h"

namespace sonvia {
class DecodeStream;
}

namespace sonvia::convert {

// The loudness of a conversion's track, measured on the conversion's thread from every block its
// stream delivers to the writer (no second decode). Measures nothing when the conversion does
// not compute ReplayGain.
class TrackMeasure {
 public:
  TrackMeasure(const Conversion& conversion, DecodeStream& stream);
  TrackMeasure(const TrackMeasure&) = delete;
  TrackMeasure& operator=(const TrackMeasure&) = delete;
  ~TrackMeasure();

  // The track's tags for the tag pass, once the stream is read to its end; none when not
  // computing (the source's ReplayGain tags are then carried as they are).
  std::optional<TagProperties> Tags() const;
  // Puts the measured values into a converted conversion's result (and, for its album, the
  // meter and albumArtist).
  void Fill(ConversionResult& result, const std::string& albumArtist);

 private:
  const Conversion& c_;
  DecodeStream& stream_;
  std::optional<LoudnessMeter> meter_;
  bool computing_ = false;
};

}  // namespace sonvia::convert
