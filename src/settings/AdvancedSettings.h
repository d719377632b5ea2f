#pragma once

#include <array>

#include "SettingsTable.h"

namespace sonvia {

// Settings beyond the original 38, stored after them in their sections. Files without them
// read their defaults.
inline constexpr std::array<Setting, 5> kAdvancedSettings = {{
    // Conversions at once: 1 to 64, 0 for as many as the processor has cores.
    {"Allgemein", "seParallelJobs", SettingKind::Integer, 0, 0},
    // Cover, album artist, disc number and composer of the source into its output.
    {"Allgemein", "cbCarryOverTags", SettingKind::Bool, 1, 1},
    // Outputs in the source's folders below the folder it was added from.
    {"Allgemein", "cbKeepFolderTree", SettingKind::Bool, 0, 0},
    // Into a mirror's folder: only what is new or changed since its record is converted.
    {"Allgemein", "cbOnlyNewAndChanged", SettingKind::Bool, 0, 0},
    // ReplayGain while converting: 0 not computed, 1 track values, 2 track and album values.
    {"Allgemein", "cbReplayGain", SettingKind::Integer, 0, 0},
}};

}  // namespace sonvia
