#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sonvia {

// Canonical 44-byte RIFF WAVE header for PCM (floatSamples: 32-bit IEEE float, format tag 3).
// Sizes are written as given.
std::array<std::uint8_t, 44> MakeWavHeader(std::uint16_t channels, std::uint32_t sampleRate,
                                           std::uint16_t bitsPerSample, std::uint32_t riffSize,
                                           std::uint32_t dataSize, bool floatSamples = false);

// Writes value little-endian into 4 bytes at out.
void PutLe32(std::uint8_t* out, std::uint32_t value);

// The sample frames the "data" chunk of the RIFF WAVE file at path states (its size over the
// block align of the "fmt " chunk before it), whatever the file really holds. Nothing when the
// file is no WAVE file or states no size (0 or 0xFFFFFFFF, as a WAV stream of unknown length).
std::optional<std::uint64_t> StatedWavFrames(const std::string& path);

}  // namespace sonvia
