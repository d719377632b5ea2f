#pragma once

#include <cstdio>

#include "Mp2Options.h"
#include "Result.h"

namespace sonvia::enc {

// Encodes the WAV stream read from input into options.output: an ID3v2.3 tag with the given
// texts (when any is not empty), then MPEG Layer II frames. CBR uses libavcodec's mp2 encoder,
// VBR libtwolame (its level from TwolameVbrLevel). The output takes the Layer II sample rate
// nearest to the source's (MPEG-1 32/44.1/48 kHz or MPEG-2 16/22.05/24 kHz) and one or two
// channels (-m, else mono for mono sources and stereo for the rest). libavcodec offers no way
// to cap libtwolame's VBR bitrate, so -B has no effect; -q neither (no such knob exists).
// On failure nothing is left at options.output that this call wrote.
Status EncodeMp2(const Mp2Options& options, std::FILE* input);

}  // namespace sonvia::enc
