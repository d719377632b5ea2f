#pragma once

#include <string>

// The texts of loudness values as tags carry them.
namespace sonvia {

// ReplayGain 2.0: the gain that brings a loudness to -18 LUFS, in dB.
double ReplayGainDb(double integratedLufs);
// "-7.23 dB": two decimals, always a sign, " dB" (REPLAYGAIN_TRACK_GAIN, _ALBUM_GAIN).
std::string ReplayGainText(double gainDb);
// "0.988553": a linear peak with six decimals (REPLAYGAIN_TRACK_PEAK, _ALBUM_PEAK).
std::string PeakText(double peak);

// Opus (R128_TRACK_GAIN, R128_ALBUM_GAIN): the gain to -23 LUFS in Q7.8, i.e. in 1/256 dB,
// rounded and kept within 16 bits.
int R128GainQ78(double integratedLufs);
std::string R128GainText(double integratedLufs);

}  // namespace sonvia
