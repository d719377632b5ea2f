#pragma once

#include <cstdint>
#include <string>

namespace sonvia {

// What HashAudioPackets came to. The caller must look at it.
struct [[nodiscard]] AudioHashResult {
  std::string hash;    // 32 lower-case hex digits; empty on failure
  std::string reason;  // why it failed, in German; empty otherwise
  bool ok() const { return !hash.empty(); }
};

// A hash of the sound of a file as it is stored: the XXH3 128-bit hash of the codec's id and
// the bytes of every packet of the first audio stream, demuxed with FFmpeg and not decoded.
// Tags live outside those packets (ID3v2, Vorbis comments, FLAC metadata blocks, MP4 atoms,
// APE tags), so an edit of the tags leaves the hash as it was, while any change of the coded
// sound changes it. Reads the whole stream; safe on any thread.
AudioHashResult HashAudioPackets(const std::string& path);

// A 128-bit hash as 32 lower-case hex digits, its high half first.
std::string HashHex(std::uint64_t high, std::uint64_t low);

}  // namespace sonvia
