#pragma once

#include <array>
#include <string_view>

#include "SettingsTable.h"

namespace sonvia {

// The sections of the output formats added after the design's six, stored after them.
inline constexpr std::array<std::string_view, 2> kFormatSettingsSections = {"FLAC-Format",
                                                                            "Opus-Format"};

// The settings of those formats, in the order the file is read and written. Files without them
// read their defaults.
inline constexpr std::array<Setting, 3> kFormatSettings = {{
    {"FLAC-Format", "cbFLACLevel", SettingKind::Integer, 5, 0},      // compression level 5
    {"Opus-Format", "seOpusBitrate", SettingKind::Integer, 128, 6},  // kbit/s
    {"Opus-Format", "rgOpusMode", SettingKind::Integer, 0, 0},       // VBR
}};

}  // namespace sonvia
