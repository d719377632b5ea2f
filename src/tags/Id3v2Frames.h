#pragma once
// Adding and replacing single frames of the ID3v2 tag at the start of an MPEG file, byte for
// byte: the frames already there, the tag header and everything behind the tag stay as they
// are (TagLib's own saving turns ID3v2.3 dates and genres into its 2.4 model and back, and cuts
// a year such as "ca. 1990" to four characters). TagLib renders the new frames.

#include <taglib/tbytevector.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CarriedTags.h"
#include "FdStream.h"

namespace sonvia::tags {

struct Id3v2Frame {
  std::string id;
  TagLib::ByteVector bytes;  // header and data, as in the file
};

// The ID3v2 tag at the start of a file, frame by frame.
struct RawId3v2 {
  bool present = false;  // false: the file starts with no tag
  int version = 3;       // major version, 3 or 4
  char revision = 0;
  char flags = 0;
  std::int64_t size = 0;  // the whole tag, header included
  std::vector<Id3v2Frame> frames;
};

// The file's tag; std::nullopt for a read error or a tag not changed this way: ID3v2.2, an
// unsynchronised tag, an extended header, a footer, a frame running past the tag.
std::optional<RawId3v2> ReadRawId3v2(FdStream& stream);

// Frames as TagLib renders them for the tag version. An APIC frame of the picture:
Id3v2Frame PictureFrame(const CoverPicture& cover, int version);
// A text frame: ISO-8859-1 when the text fits, else UTF-16 (ID3v2.3) or UTF-8 (ID3v2.4).
Id3v2Frame TextFrame(const char* id, const std::string& utf8, int version);

// Puts the frames into the tag: each replaces the first frame of its identifier, which keeps
// its place (further ones go), or is added behind the last frame. The tag keeps its size when
// the frames fit into its padding. A file without a tag gets an ID3v2.3 tag.
[[nodiscard]] bool PutId3v2Frames(FdStream& stream, const RawId3v2& tag,
                                  const std::vector<Id3v2Frame>& frames);

}  // namespace sonvia::tags
