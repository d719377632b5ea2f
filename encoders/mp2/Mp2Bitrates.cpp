/*
 * Picks a permitted Layer II bitrate from the table for the sample rate and channel count, and
 * maps a quality to libtwolame's scale.
 */
#include "Mp2Bitrates.h"

#include <vector>

#include "Numbers.h"

namespace sonvia::enc {

bool IsMpeg2Rate(int sampleRate) {
  return sampleRate == 16000 || sampleRate == 22050 || sampleRate == 24000;
}

int NearestMp2Bitrate(int kbps, int sampleRate, int channels) {
  static const std::vector<int> kMpeg2{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const std::vector<int> kMpeg1Mono{32, 48, 56, 64, 80, 96, 112, 128, 160, 192};
  static const std::vector<int> kMpeg1Stereo{64, 96, 112, 128, 160, 192, 224, 256, 320, 384};
  // Channels matter only for MPEG-1: at 44100 Hz a request for 320 gives 192 in mono but stays 320
  // in stereo.
  if (IsMpeg2Rate(sampleRate)) return Nearest(kbps, kMpeg2);
  return Nearest(kbps, channels == 1 ? kMpeg1Mono : kMpeg1Stereo);
}

double TwolameVbrLevel(int quality) {
  return (quality - 50) / 4.9;
}

}  // namespace sonvia::enc
