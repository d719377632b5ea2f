#pragma once

#include <stop_token>

#include "Conversion.h"
#include "ConversionProgress.h"
#include "ConversionResult.h"

namespace sonvia::convert {

// Carries out one conversion on the calling thread: decodes the source, writes the output
// under a temporary name, checks that it holds all the sound, and renames it to its final
// name. A stop request ends it soon (its encoder ended, its incomplete output removed).
ConversionResult Convert(const Conversion& conversion, ConversionProgress& progress,
                         std::stop_token stop);

}  // namespace sonvia::convert
