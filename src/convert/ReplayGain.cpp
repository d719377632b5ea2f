/*
 * Turns measured loudness into tags and a setting's index into a mode. Track and album share one
 * builder and differ only in the word put into the tag names.
 */
#include "ReplayGain.h"

#include "LoudnessValues.h"

namespace sonvia::convert {
namespace {

TagProperties LoudnessTags(const Loudness& l, bool r128, const std::string& what) {
  // Without an integrated loudness no gain can be computed, so the peak is left out as well.
  if (!l.integratedLufs) return {};
  // With "ALBUM" this gives the single tag R128_ALBUM_GAIN, without a peak.
  if (r128) return {{"R128_" + what + "_GAIN", {R128GainText(*l.integratedLufs)}}};
  return {{"REPLAYGAIN_" + what + "_GAIN", {ReplayGainText(ReplayGainDb(*l.integratedLufs))}},
          {"REPLAYGAIN_" + what + "_PEAK", {PeakText(l.truePeak)}}};
}

}  // namespace

ReplayGainMode ReplayGainModeOf(int index) {
  switch (index) {
    case 1:
      return ReplayGainMode::Track;
    case 2:
      return ReplayGainMode::Album;
    default:
      return ReplayGainMode::Off;
  }
}

TagProperties TrackLoudnessTags(const Loudness& track, bool r128) {
  return LoudnessTags(track, r128, "TRACK");
}

TagProperties AlbumLoudnessTags(const Loudness& album, bool r128) {
  return LoudnessTags(album, r128, "ALBUM");
}

}  // namespace sonvia::convert
