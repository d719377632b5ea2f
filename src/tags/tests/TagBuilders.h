#pragma once
// Builders of small tag files for the reader tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TempFile.h"

namespace sonvia::testing {

// ID3v1: the 128-byte block. Texts are padded with zero bytes to their field's width.
struct Id3v1Fields {
  std::string title{};
  std::string artist{};
  std::string album{};
  std::string year{};
  Bytes comment{};  // up to 30 bytes, zero-padded
  std::uint8_t genre = 255;
};
Bytes Id3v1Tag(const Id3v1Fields& fields);

// ID3v2: a frame of the given version, a text frame (encoding byte, then the bytes), a tag.
Bytes Id3v2Frame(int version, std::string_view id, const Bytes& data);
Bytes TextFrame(int version, std::string_view id, std::string_view text, std::uint8_t enc = 0);
Bytes Id3v2Tag(int version, const std::vector<Bytes>& frames, std::uint8_t flags = 0,
               std::size_t padding = 0);
// The frame identifier of a table row for a version: "TIT2" or "TT2", and so on.
std::string FrameId(int version, std::string_view id34);

// Ogg Vorbis: identification header, comment packet, whole file.
Bytes VorbisIdent(std::uint8_t channels = 2, std::uint32_t rate = 44100,
                  std::uint32_t nominalBitRate = 128000);
Bytes CommentPacket(std::string_view vendor, const std::vector<std::string>& comments);
struct OggLayout {
  std::size_t commentLacing = 1;     // lacing values in front of the comment packet
  std::uint64_t lastGranule = 4410;  // granule position of the last page
  std::size_t audioBytes = 600;      // filler between the headers and the last page
};
Bytes OggFile(const Bytes& ident, const Bytes& commentPacket, const OggLayout& layout = {});

// ASF (WMA): objects and the header; strings are UTF-16LE with their terminating NUL.
Bytes AsfObject(const Bytes& guid, const Bytes& payload);
Bytes AsfHeader(const std::vector<Bytes>& objects);
Bytes AsfHeaderCounted(const std::vector<Bytes>& objects, std::uint32_t count);
Bytes FileProperties(std::int32_t maxBitRate);
Bytes StreamProperties(std::uint16_t channels, std::int32_t rate, std::int32_t bytesPerSecond);
Bytes WideString(std::u16string_view text);
// Empty texts get the length 0.
Bytes ContentDescription(std::u16string_view title, std::u16string_view author,
                         std::u16string_view description = u"");
struct Descriptor {
  std::u16string name;
  std::uint16_t type = 0;
  Bytes value;
};
Descriptor StringDescriptor(std::u16string_view name, std::u16string_view value);
Bytes ExtendedContentDescription(const std::vector<Descriptor>& descriptors);
// A mono 22050 Hz, 64 kbit/s header holding the given tag objects after its properties.
Bytes PlausibleWma(const std::vector<Bytes>& tagObjects);

}  // namespace sonvia::testing
