#pragma once

namespace sonvia::enc {

// The Layer II bitrate nearest to kbps (of two equally near, the higher) that a stream of this
// sample rate and channel count may use: MPEG-1 (32, 44.1, 48 kHz) takes 32..384 kbit/s, of
// which mono only up to 192 and stereo not 32, 48, 56 or 80; MPEG-2 (16, 22.05, 24 kHz) takes
// 8..160 kbit/s.
int NearestMp2Bitrate(int kbps, int sampleRate, int channels);

// Whether sampleRate is an MPEG-2 (half-rate) Layer II rate.
bool IsMpeg2Rate(int sampleRate);

// libtwolame's VBR level (-10..10) for a quality 1..99: 1 → -10, 50 → 0, 99 → 10.
double TwolameVbrLevel(int quality);

}  // namespace sonvia::enc
