#pragma once

#include <cstdint>
#include <string>

#include "Files.h"

// WAV files built byte by byte, for feeding readers and encoder programs.
namespace sonvia::test {

// A test sound: a 440 Hz tone (the right channel an octave up) with a little noise.
struct WavTone {
  int channels = 2;
  int sampleRate = 44100;
  int bits = 16;
  double seconds = 1.0;
};

// The tone's interleaved PCM (8-bit unsigned or 16-bit little-endian).
Bytes TonePcm(const WavTone& tone);

void PutLe16(Bytes& out, std::uint32_t value);
void PutLe32(Bytes& out, std::uint32_t value);
void Append(Bytes& out, const std::string& text);
// A RIFF chunk with its pad byte.
Bytes Chunk(const std::string& id, const Bytes& payload);
// A plain 16-byte PCM fmt payload.
Bytes FmtPayload(int channels, int sampleRate, int bits);

// A canonical WAV file; streaming writes both sizes as 0xFFFFFFFF as a pipe writer does.
Bytes MakeWav(const WavTone& tone, bool streaming);

}  // namespace sonvia::test
