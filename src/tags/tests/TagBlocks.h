#pragma once
// Builders of FLAC files, FLAC metadata blocks and APEv2 tags, byte by byte.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "TempFile.h"

namespace sonvia::testing {

// A FLAC metadata block of the given type (0 STREAMINFO, 4 VORBIS_COMMENT, 6 PICTURE);
// `declaredSize` overrides the 24-bit length in its header.
Bytes FlacBlock(int type, const Bytes& data, bool last,
                std::uint32_t declaredSize = std::numeric_limits<std::uint32_t>::max());
// "fLaC", a STREAMINFO block, then the blocks (the last must carry the last flag).
Bytes FlacFile(const std::vector<Bytes>& blocks);
Bytes VorbisCommentData(const std::vector<std::string>& comments);
Bytes FlacPictureData(int type, const std::string& mimeType, const std::string& description,
                      const Bytes& picture);

struct ApeItem {
  std::string key;
  Bytes value;
  bool binary = false;
};
// An APEv2 tag with header and footer; `itemCount` overrides the count in both.
Bytes ApeTag(const std::vector<ApeItem>& items,
             std::uint32_t itemCount = std::numeric_limits<std::uint32_t>::max());

Bytes U32BE(std::uint32_t value);
// The first `count` bytes of the file.
Bytes Prefix(const Bytes& file, std::size_t count);

}  // namespace sonvia::testing
