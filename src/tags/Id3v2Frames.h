#pragma once
// Adding, replacing and removing frames of the ID3v2 tag at the start of an MPEG file, byte for
// byte: the other frames, the tag header and everything behind the tag stay as they are
// (TagLib's own saving turns ID3v2.3 dates and genres into its 2.4 model and back, and cuts a
// year such as "ca. 1990" to four characters). TagLib renders the new frames.

#include <taglib/tbytevector.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The frames of a whole tag in memory (as TagLib's ID3v2::Tag::render gives it); std::nullopt
// when it is none ReadRawId3v2 would take.
std::optional<std::vector<Id3v2Frame>> FramesOfTag(const TagLib::ByteVector& tag);

// Puts the frames into the tag: the frames of an identifier take the place of the first old
// frame of it (the old ones all go), or are added behind the last frame; old frames whose
// identifiers are in `remove` go; all others stay byte for byte. The tag keeps its size when the
// frames fit into it (the file then keeps its length); else it grows in place, with 1 KiB of
// padding. A file without a tag gets an ID3v2.3 tag.
[[nodiscard]] bool PutId3v2Frames(FdStream& stream, const RawId3v2& tag,
                                  const std::vector<Id3v2Frame>& frames,
                                  const std::vector<std::string>& remove = {});

}  // namespace sonvia::tags
