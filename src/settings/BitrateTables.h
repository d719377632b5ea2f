#pragma once

#include <array>

namespace sonvia {

// Item index of a bitrate list -> kbit/s.
inline constexpr std::array<int, 18> kGeneralBitrates = {
    8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320};
inline constexpr std::array<int, 14> kMp2Bitrates = {32,  48,  56,  64,  80,  96,  112,
                                                     128, 160, 192, 224, 256, 320, 384};
// Item index of a frequency list -> Hz.
inline constexpr std::array<int, 9> kFrequencies = {8000,  11025, 12000, 16000, 22050,
                                                    24000, 32000, 44100, 48000};

// The bitrate of a list's item index: from the MP2 table while the output format is MP2,
// otherwise from the general table. An index outside the table (no selection) gives 0.
int BitrateFromIndex(int index, bool mp2Format);

}  // namespace sonvia
