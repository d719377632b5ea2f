/*
 * Joins small byte vectors into FLAC files and APEv2 tags for the reader tests. Byte order is the
 * point to watch: FLAC's own structures are big-endian (U32BE), while Vorbis comments and APE tags
 * are little-endian (U32LE). Sizes and counts come from the data unless a caller overrides them,
 * with the largest 32-bit value meaning "not overridden". Block contents are built first, wrapped
 * by FlacBlock and then strung together by FlacFile.
 */
#include "TagBlocks.h"

#include <algorithm>

namespace sonvia::testing {

Bytes U32BE(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes FlacBlock(int type, const Bytes& data, bool last, std::uint32_t declaredSize) {
  const std::uint32_t size = declaredSize == std::numeric_limits<std::uint32_t>::max()
                                 ? static_cast<std::uint32_t>(data.size())
                                 : declaredSize;
  // The header has room for 24 bits, so length[0] is dropped. A last block of type 4 with 6 bytes
  // starts with 84 00 00 06.
  const Bytes length = U32BE(size);
  return Bytes{static_cast<std::uint8_t>((last ? 0x80 : 0) | type), length[1], length[2],
               length[3]} +
         data;
}

Bytes FlacFile(const std::vector<Bytes>& blocks) {
  // 44100 Hz, 2 channels, 16 bits, 44100 samples; block sizes 4096.
  const Bytes streamInfo = Bytes{0x10, 0x00, 0x10, 0x00, 0,    0,    0,    0,    0,
                                 0,    0x0A, 0xC4, 0x42, 0xF0, 0x00, 0x00, 0xAC, 0x44} +
                           Fill(16, 0);
  // STREAMINFO must come first and carries the last flag only when no other block follows;
  // otherwise the caller sets the flag on the final block.
  Bytes file = B("fLaC") + FlacBlock(0, streamInfo, blocks.empty());
  for (const Bytes& block : blocks)
    file = file + block;
  return file + Fill(64, 0);
}

// The bare comment data as FLAC stores it, without the packet type and name in front and the
// framing byte behind that CommentPacket adds for Ogg.
Bytes VorbisCommentData(const std::vector<std::string>& comments) {
  Bytes data = U32LE(6) + B("Sonvia") + U32LE(static_cast<std::uint32_t>(comments.size()));
  for (const std::string& comment : comments)
    data = data + U32LE(static_cast<std::uint32_t>(comment.size())) + B(comment);
  return data;
}

Bytes FlacPictureData(int type, const std::string& mimeType, const std::string& description,
                      const Bytes& picture) {
  // The two 8s are width and height, followed by 24 bits per pixel and 0 for a picture without a
  // palette.
  return U32BE(static_cast<std::uint32_t>(type)) +
         U32BE(static_cast<std::uint32_t>(mimeType.size())) + B(mimeType) +
         U32BE(static_cast<std::uint32_t>(description.size())) + B(description) + U32BE(8) +
         U32BE(8) + U32BE(24) + U32BE(0) + U32BE(static_cast<std::uint32_t>(picture.size())) +
         picture;
}

Bytes ApeTag(const std::vector<ApeItem>& items, std::uint32_t itemCount) {
  Bytes body;
  for (const ApeItem& item : items) {
    // The value size comes before the key and does not include it; the key ends with a zero byte.
    // Flag value 2 marks a binary item.
    body = body + U32LE(static_cast<std::uint32_t>(item.value.size())) +
           U32LE(item.binary ? 2 : 0) + B(item.key) + Bytes{0} + item.value;
  }
  const std::uint32_t count = itemCount == std::numeric_limits<std::uint32_t>::max()
                                  ? static_cast<std::uint32_t>(items.size())
                                  : itemCount;
  // Header and footer differ only in their flags. The size covers the items and the 32-byte footer
  // but not the header, so body must be complete before the first call.
  const auto frame = [&](std::uint32_t flags) {
    return B("APETAGEX") + U32LE(2000) + U32LE(static_cast<std::uint32_t>(body.size() + 32)) +
           U32LE(count) + U32LE(flags) + Fill(8, 0);
  };
  return frame(0xA0000000) + body + frame(0x80000000);
}

Bytes Prefix(const Bytes& file, std::size_t count) {
  // A count beyond the end gives the whole file.
  return Bytes(file.begin(),
               file.begin() + static_cast<std::ptrdiff_t>(std::min(count, file.size())));
}

}  // namespace sonvia::testing
