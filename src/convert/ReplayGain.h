#pragma once
// ReplayGain while converting: what is measured, and the tags that hold the values.

#include "CarriedTags.h"
#include "LoudnessMeter.h"

namespace sonvia::convert {

// The setting "ReplayGain:" ("Nicht berechnen", "Titel", "Titel und Album"), in its items' order.
enum class ReplayGainMode { Off, Track, Album };

// The mode of the setting's item index; an index that is no item is Off.
ReplayGainMode ReplayGainModeOf(int index);

// The tags of a track's loudness: REPLAYGAIN_TRACK_GAIN ("-7.23 dB") and REPLAYGAIN_TRACK_PEAK
// ("0.988553"); under the Opus rules (r128) only R128_TRACK_GAIN, in 1/256 dB relative to
// -23 LUFS. Empty when the track has no loudness (silence, or under 400 ms of sound).
TagProperties TrackLoudnessTags(const Loudness& track, bool r128);
// The same for an album: REPLAYGAIN_ALBUM_GAIN and _PEAK, or R128_ALBUM_GAIN.
TagProperties AlbumLoudnessTags(const Loudness& album, bool r128);

}  // namespace sonvia::convert
