/*
 * Puts together small ID3v1, ID3v2, Ogg Vorbis and ASF files from byte vectors, so that a test can
 * state exactly what a reader gets. Builders nest from the inside out: a frame, packet or object
 * is made first, and the enclosing tag, page or header then measures it and writes its size in
 * front. Little of the input is checked, which lets tests build unusual files by passing odd
 * counts, flags or lacing values. Number formats differ by container: ID3v2 sizes are big-endian
 * or sync-safe, Ogg and ASF values little-endian.
 */
#include "TagBuilders.h"

#include <algorithm>

namespace sonvia::testing {
namespace {

// Longer text is cut to the width and shorter text filled with zeros, so the result has exactly
// this many bytes. The width counts bytes, not characters, which matters for UTF-8.
Bytes Padded(std::string_view text, std::size_t width) {
  Bytes out = B(text.substr(0, width));
  out.resize(width, 0);
  return out;
}

// Seven bits go into each byte and the top bit stays clear: 300 = 2 * 128 + 44 becomes 00 00 02
// 2C. Values need to stay below 2^28, as higher bits are dropped.
Bytes SyncSafe(std::size_t value) {
  return {static_cast<std::uint8_t>((value >> 21) & 0x7F),
          static_cast<std::uint8_t>((value >> 14) & 0x7F),
          static_cast<std::uint8_t>((value >> 7) & 0x7F), static_cast<std::uint8_t>(value & 0x7F)};
}

// Writes the highest byte first: 300 in three bytes is 00 01 2C.
Bytes BigEndian(std::size_t value, int width) {
  Bytes out;
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return out;
}

// All lacing values of a page are equal, and their number must fit in one byte. The checksum field
// is written as 0, so these pages suit only readers that do not verify it.
Bytes OggPageHeader(std::uint8_t type, std::uint64_t granule, std::uint32_t sequence,
                    std::size_t lacingCount, std::uint8_t lacing) {
  return B("OggS") + Bytes{0, type} + U64LE(granule) + U32LE(0x534F4E56) + U32LE(sequence) +
         U32LE(0) + Bytes{static_cast<std::uint8_t>(lacingCount)} + Fill(lacingCount, lacing);
}

const Bytes kHeaderGuid = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Bytes kFilePropertiesGuid = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                   0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Bytes kStreamPropertiesGuid = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                     0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Bytes kContentDescriptionGuid = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Bytes kExtendedGuid = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                             0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

}  // namespace

// The sizes add up to 128: 3 + 3 * 30 + 4 + 30 + 1. The comment is passed as bytes, so a test can
// place a zero and a track number at its end as ID3v1.1 does.
Bytes Id3v1Tag(const Id3v1Fields& f) {
  Bytes comment = f.comment;
  comment.resize(30, 0);
  return B("TAG") + Padded(f.title, 30) + Padded(f.artist, 30) + Padded(f.album, 30) +
         Padded(f.year, 4) + comment + Bytes{f.genre};
}

Bytes Id3v2Frame(int version, std::string_view id, const Bytes& data) {
  // Version 2 frames have a 3-byte identifier, a 3-byte size and no flags, so the header is 6
  // bytes instead of 10.
  if (version == 2) return B(id) + BigEndian(data.size(), 3) + data;
  // The versions differ from 128 bytes on: 200 bytes of data are 00 00 00 C8 in version 3 but 00
  // 00 01 48 in version 4.
  const Bytes size = version == 4 ? SyncSafe(data.size()) : BigEndian(data.size(), 4);
  return B(id) + size + Bytes{0, 0} + data;
}

// The encoding byte is only stored; the text is not converted, so the caller passes bytes that fit
// it.
Bytes TextFrame(int version, std::string_view id, std::string_view text, std::uint8_t enc) {
  return Id3v2Frame(version, id, Bytes{enc} + B(text));
}

Bytes Id3v2Tag(int version, const std::vector<Bytes>& frames, std::uint8_t flags,
               std::size_t padding) {
  Bytes body;
  for (const Bytes& frame : frames)
    body = body + frame;
  // Padding is part of the size in the tag header, while the 10 header bytes are not.
  body = body + Fill(padding, 0);
  return B("ID3") + Bytes{static_cast<std::uint8_t>(version), 0, flags} + SyncSafe(body.size()) +
         body;
}

// Lets a test table use four-letter identifiers for all versions. An identifier that is not in the
// list is cut to its first three letters for version 2.
std::string FrameId(int version, std::string_view id34) {
  if (version != 2) return std::string(id34);
  static const std::vector<std::pair<std::string_view, std::string_view>> kIds = {
      {"TIT2", "TT2"}, {"TPE1", "TP1"}, {"TALB", "TAL"}, {"TRCK", "TRK"},
      {"TYER", "TYE"}, {"TCON", "TCO"}, {"COMM", "COM"}, {"TCOM", "TCM"},
      {"TENC", "TEN"}, {"TCOP", "TCR"}, {"TLAN", "TLA"}, {"WXXX", "WXX"},
      {"TDRC", "TOR"}, {"TOPE", "TOA"}, {"TIT1", "TT1"}, {"TOAL", "TOT"}};
  const auto it = std::find_if(kIds.begin(), kIds.end(),
                               [id34](const auto& pair) { return pair.first == id34; });
  return it == kIds.end() ? std::string(id34.substr(0, 3)) : std::string(it->second);
}

// The packet is 30 bytes long. OggFile writes its length as a single lacing value, which works
// because it is below 255.
Bytes VorbisIdent(std::uint8_t channels, std::uint32_t rate, std::uint32_t nominalBitRate) {
  return Bytes{1} + B("vorbis") + U32LE(0) + Bytes{channels} + U32LE(rate) + U32LE(0) +
         U32LE(nominalBitRate) + U32LE(0) + Bytes{0xB8, 0x01};
}

Bytes CommentPacket(std::string_view vendor, const std::vector<std::string>& comments) {
  Bytes out = Bytes{3} + B("vorbis") + U32LE(static_cast<std::uint32_t>(vendor.size())) +
              B(vendor) + U32LE(static_cast<std::uint32_t>(comments.size()));
  for (const std::string& c : comments) {
    out = out + U32LE(static_cast<std::uint32_t>(c.size())) + B(c);
  }
  // The closing 1 is the framing byte that ends a Vorbis comment packet.
  return out + Bytes{1};
}

// Three pages: the identification header (flag 2, first page), the comments, and a closing page
// (flag 4) whose granule position gives the length of the stream. The lacing values of the second
// page are declared by the layout, not worked out from the packet. Their number moves the start of
// the packet, which lies 27 + commentLacing bytes into the page.
Bytes OggFile(const Bytes& ident, const Bytes& commentPacket, const OggLayout& layout) {
  return OggPageHeader(2, 0, 0, 1, static_cast<std::uint8_t>(ident.size())) + ident +
         OggPageHeader(0, 0, 1, layout.commentLacing, 255) + commentPacket +
         Fill(layout.audioBytes, 0x55) + OggPageHeader(4, layout.lastGranule, 2, 1, 30) +
         Fill(30, 0x55);
}

// The size includes the object's own header: 16 bytes of GUID and 8 bytes of size make the 24.
Bytes AsfObject(const Bytes& guid, const Bytes& payload) {
  return guid + U64LE(24 + payload.size()) + payload;
}

// The count is passed separately so that a header can claim more or fewer objects than it holds;
// AsfHeader passes the true number. The 30 bytes are the 24 of an object header, 4 for the count
// and 2 reserved.
Bytes AsfHeaderCounted(const std::vector<Bytes>& objects, std::uint32_t count) {
  Bytes body;
  for (const Bytes& o : objects)
    body = body + o;
  return kHeaderGuid + U64LE(30 + body.size()) + U32LE(count) + Bytes{1, 2} + body;
}

Bytes AsfHeader(const std::vector<Bytes>& objects) {
  return AsfHeaderCounted(objects, static_cast<std::uint32_t>(objects.size()));
}

Bytes FileProperties(std::int32_t maxBitRate) {
  // The maximum bit rate is the last field of this object, behind 76 bytes that are left zero.
  return AsfObject(kFilePropertiesGuid,
                   Fill(76, 0) + U32LE(static_cast<std::uint32_t>(maxBitRate)));
}

Bytes StreamProperties(std::uint16_t channels, std::int32_t rate, std::int32_t bytesPerSecond) {
  return AsfObject(kStreamPropertiesGuid, Fill(54, 0) + U16LE(0x161) + U16LE(channels) +
                                              U32LE(static_cast<std::uint32_t>(rate)) +
                                              U32LE(static_cast<std::uint32_t>(bytesPerSecond)) +
                                              Fill(8, 0));
}

Bytes WideString(std::u16string_view text) {
  return Utf16(text) + Bytes{0, 0};
}

Bytes ContentDescription(std::u16string_view title, std::u16string_view author,
                         std::u16string_view description) {
  // An empty text gives no bytes at all, not even a terminator, so its length is 0. Otherwise the
  // terminator counts: "(c)" takes 3 * 2 + 2 = 8 bytes.
  const auto text = [](std::u16string_view t) { return t.empty() ? Bytes{} : WideString(t); };
  const Bytes t = text(title), a = text(author), d = text(description);
  const Bytes copyright = text(u"(c)");
  return AsfObject(
      kContentDescriptionGuid,
      U16LE(static_cast<std::uint32_t>(t.size())) + U16LE(static_cast<std::uint32_t>(a.size())) +
          U16LE(static_cast<std::uint32_t>(copyright.size())) +
          U16LE(static_cast<std::uint32_t>(d.size())) + U16LE(0) + t + a + copyright + d);
}

// Type 0 marks a UTF-16 string; other types are made by filling in a Descriptor directly.
Descriptor StringDescriptor(std::u16string_view name, std::u16string_view value) {
  return {std::u16string(name), 0, WideString(value)};
}

Bytes ExtendedContentDescription(const std::vector<Descriptor>& descriptors) {
  Bytes payload = U16LE(static_cast<std::uint32_t>(descriptors.size()));
  for (const Descriptor& d : descriptors) {
    // Lengths are in bytes and include the terminator, so a 7-character name is written with
    // length 16.
    const Bytes name = WideString(d.name);
    payload = payload + U16LE(static_cast<std::uint32_t>(name.size())) + name + U16LE(d.type) +
              U16LE(static_cast<std::uint32_t>(d.value.size())) + d.value;
  }
  return AsfObject(kExtendedGuid, payload);
}

Bytes PlausibleWma(const std::vector<Bytes>& tagObjects) {
  // The values agree with each other: 8000 bytes per second are 64000 bits per second, the maximum
  // bit rate given. The filler behind the header stands for the audio data.
  std::vector<Bytes> objects = {FileProperties(64000), StreamProperties(1, 22050, 8000)};
  objects.insert(objects.end(), tagObjects.begin(), tagObjects.end());
  return AsfHeader(objects) + Fill(512, 0x33);
}

}  // namespace sonvia::testing
