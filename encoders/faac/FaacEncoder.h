#pragma once

#include <cstdio>

#include "FaacOptions.h"
#include "Result.h"

namespace sonvia::enc {

// The native encoder's quality scale for a faac quality (10..500), piecewise linear: q / 100 up
// to 100 (10 → 0.1, about 24 kbit/s for stereo; 100 → 1, about 130 kbit/s), then rising from 1
// to 3.5 at 500 (about 250 to 420 kbit/s by the material). Beyond 3.5 the encoder gives no more
// bits, and even fewer, so the scale stops there and a higher q never asks for a lower quality.
double FaacQualityScale(int quality);

// libavcodec's global_quality for a faac quality: FaacQualityScale × FF_QP2LAMBDA.
int GlobalQualityForFaacQuality(int quality);

// Encodes the WAV stream read from input into options.output. On failure nothing is left at
// options.output that this call wrote.
Status EncodeAac(const FaacOptions& options, std::FILE* input);

}  // namespace sonvia::enc
