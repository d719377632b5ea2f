#pragma once
// The tags of a mirror's sources and outputs: a digest that tells a tag edit, and the one place
// an output's tags are set without encoding (retagged outputs, copied sources).

#include <string>

#include "CarriedTags.h"
#include "EncoderArguments.h"

namespace sonvia::convert {

// The hashes the record keeps of a source. The caller must look at it.
struct [[nodiscard]] SourceDigests {
  std::string audio;   // HashAudioPackets
  std::string tags;    // SourceTagsDigest
  std::string reason;  // German, when the sound could not be read
  bool ok() const { return !audio.empty(); }
};

// 32 hex digits over the six cells and the carried tags (every property, every picture's bytes)
// as the tag readers give them for the source; the same tags give the same digest.
std::string SourceTagsDigest(const std::string& sourcePath);
// The audio hash and the tags digest of a source; reads its whole sound. Any thread.
SourceDigests DigestSource(const std::string& sourcePath);
// A folder picture's: the XXH3 128-bit hash of its bytes as audio, no tags.
SourceDigests DigestPicture(const std::string& picturePath);

// Sets the six cells of an output (empty cells are left as they are) and, when carried is not
// null, the carried tags, by the output's extension with the tag pass (TagPass.h) and the
// format table: ID3v2 frames for ".mp3"/".mp2" (the tag's version kept), Vorbis comments for
// ".ogg", ".opus" and ".flac", MP4 items, ASF attributes, a WAV's chunks only with carried tags;
// ".aac" takes none (true). The pass writes in place: false leaves the file unfit to keep.
[[nodiscard]] bool WriteOutputTags(const std::string& outputPath, const TagTexts& cells,
                                   const CarriedTags* carried);

}  // namespace sonvia::convert
