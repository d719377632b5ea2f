#pragma once

#include <array>

#include "SettingsTable.h"

namespace sonvia {

// Settings beyond the original 38, stored after them in their sections. Files without them
// read their defaults.
inline constexpr std::array<Setting, 1> kAdvancedSettings = {{
    // Conversions at once: 1 to 64, 0 for as many as the processor has cores.
    {"Allgemein", "seParallelJobs", SettingKind::Integer, 0},
}};

}  // namespace sonvia
