#pragma once
// What a run reports of the loudness it measured (ReplayGain).

#include <optional>

#include "BatchTypes.h"
#include "Report.h"

namespace sonvia::cli {

// A converted entry's track values; none when not measured.
std::optional<MeasuredLoudness> LoudnessOf(const convert::ConversionResult& conversion);

// An album's values and the outputs they went into.
AlbumLine AlbumLineOf(const convert::AlbumResult& album);

}  // namespace sonvia::cli
