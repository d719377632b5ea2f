/*
 * Splits ID3v2 tags into whole frames and joins them again, handling frame data as opaque bytes.
 * ReadRawId3v2 takes a tag from the stream and FramesOfTag one from memory, both through
 * SplitFrames; PutId3v2Frames merges the two lists in FrameArea and writes the result. The
 * RawId3v2 given to it must still match the file, as its size decides which bytes are overwritten,
 * so another change needs a fresh read.
 */
#include "Id3v2Frames.h"

#include <algorithm>

namespace sonvia::tags {
namespace {

constexpr std::uint8_t kUnsynchronised = 0x80;
constexpr std::uint8_t kExtendedHeader = 0x40;
constexpr std::uint8_t kFooter = 0x10;
constexpr std::uint32_t kMaxSyncSafe = 0x0FFFFFFF;
constexpr std::uint32_t kPadding = 1024;

// Joins four 7-bit groups, highest first: 00 00 02 01 gives 2 * 128 + 1 = 257. A byte with its top
// bit set makes the number invalid. The caller must have checked that four bytes stand at `at`.
std::optional<std::uint32_t> SyncSafe(const TagLib::ByteVector& bytes, unsigned int at) {
  std::uint32_t value = 0;
  for (unsigned int i = at; i < at + 4; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b & 0x80) return std::nullopt;
    value = (value << 7) | b;
  }
  return value;
}

TagLib::ByteVector SyncSafeBytes(std::uint32_t value) {
  TagLib::ByteVector bytes(4u, '\0');
  for (int i = 3; i >= 0; --i) {
    bytes[i] = static_cast<char>(value & 0x7F);
    value >>= 7;
  }
  return bytes;
}

bool IsIdByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The frames of a tag body, up to the padding; false for a frame that runs past the body.
bool SplitFrames(const TagLib::ByteVector& body, int version, std::vector<Id3v2Frame>& frames) {
  unsigned int pos = 0;
  // A zero byte in place of an identifier starts the padding; fewer than 10 bytes cannot hold a
  // frame header and must be zeros too.
  while (pos + 10 <= body.size() && body[pos] != 0) {
    for (unsigned int i = pos; i < pos + 4; ++i) {
      if (!IsIdByte(body[i])) return false;
    }
    // Version 2.3 stores a plain big-endian size, 2.4 a sync-safe one: 00 00 01 00 is 256 in the
    // first and 128 in the second.
    const std::optional<std::uint32_t> size =
        version == 4 ? SyncSafe(body, pos + 4) : std::optional(body.toUInt(pos + 4, true));
    // The loop condition keeps this subtraction from wrapping, and no sum with an unchecked size
    // is formed.
    if (!size || *size > body.size() - pos - 10) return false;
    frames.push_back({std::string(body.data() + pos, 4), body.mid(pos, 10 + *size)});
    pos += 10 + *size;
  }
  // Behind the frames only padding.
  return std::all_of(body.begin() + pos, body.end(), [](char c) { return c == 0; });
}

TagLib::ByteVector Header(const RawId3v2& tag, std::uint32_t bodySize) {
  TagLib::ByteVector header("ID3");
  header.append(static_cast<char>(tag.version));
  header.append(tag.revision);
  header.append(tag.flags);
  header.append(SyncSafeBytes(bodySize));
  return header;
}

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Old frames A1 B1 A2 with new frames A3 A4 C1 give A3 A4 B1 C1: the first old A brings in all new
// ones, and `placed` makes A2 vanish. An identifier that is both new and in `remove` is replaced,
// not dropped.
TagLib::ByteVector FrameArea(const RawId3v2& tag, const std::vector<Id3v2Frame>& frames,
                             const std::vector<std::string>& remove) {
  std::vector<std::string> ids;  // of the new frames, in their order
  for (const Id3v2Frame& f : frames) {
    if (!Contains(ids, f.id)) ids.push_back(f.id);
  }
  std::vector<std::string> placed;
  TagLib::ByteVector area;
  const auto place = [&](const std::string& id) {
    placed.push_back(id);
    for (const Id3v2Frame& f : frames) {
      if (f.id == id) area.append(f.bytes);
    }
  };
  for (const Id3v2Frame& old : tag.frames) {
    if (Contains(ids, old.id)) {
      if (!Contains(placed, old.id)) place(old.id);
    } else if (!Contains(remove, old.id)) {
      area.append(old.bytes);
    }
  }
  for (const std::string& id : ids) {
    if (!Contains(placed, id)) place(id);
  }
  return area;
}

}  // namespace

std::optional<RawId3v2> ReadRawId3v2(FdStream& stream) {
  stream.seek(0, TagLib::IOStream::Beginning);
  const TagLib::ByteVector header = stream.readBlock(10);
  if (stream.Failed()) return std::nullopt;
  RawId3v2 tag;
  if (header.size() < 10 || !header.startsWith("ID3")) return tag;
  tag.version = header[3];
  tag.revision = header[4];
  tag.flags = header[5];
  const auto flags = static_cast<std::uint8_t>(tag.flags);
  const std::optional<std::uint32_t> size = SyncSafe(header, 6);
  // An extended header would stand where SplitFrames expects the first frame. The size must also
  // fit into the file before that many bytes are read.
  if ((tag.version != 3 && tag.version != 4) ||
      (flags & (kUnsynchronised | kExtendedHeader | kFooter)) || !size ||
      *size > stream.length() - 10) {
    return std::nullopt;
  }
  tag.present = true;
  tag.size = 10 + static_cast<std::int64_t>(*size);
  const TagLib::ByteVector body = stream.readBlock(*size);
  if (stream.Failed() || body.size() != *size || !SplitFrames(body, tag.version, tag.frames)) {
    return std::nullopt;
  }
  return tag;
}

std::optional<std::vector<Id3v2Frame>> FramesOfTag(const TagLib::ByteVector& tag) {
  if (tag.size() < 10 || !tag.startsWith("ID3") || (tag[3] != 3 && tag[3] != 4) ||
      (static_cast<std::uint8_t>(tag[5]) & (kUnsynchronised | kExtendedHeader | kFooter))) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> size = SyncSafe(tag, 6);
  if (!size || *size > tag.size() - 10) return std::nullopt;
  std::vector<Id3v2Frame> frames;
  if (!SplitFrames(tag.mid(10, *size), tag[3], frames)) return std::nullopt;
  return frames;
}

bool PutId3v2Frames(FdStream& stream, const RawId3v2& tag, const std::vector<Id3v2Frame>& frames,
                    const std::vector<std::string>& remove) {
  // With nothing to add or remove, the file is not touched.
  if (frames.empty() && (remove.empty() || !tag.present)) return true;
  const TagLib::ByteVector area = FrameArea(tag, frames, remove);
  const std::int64_t oldBody = tag.present ? tag.size - 10 : 0;
  // The unused rest is zeroed so that no old frame bytes remain: 1500 bytes in a body of 2000 are
  // followed by 500 zeros.
  if (tag.present && area.size() <= oldBody) {
    // Into the old tag's room: the header and the file's length stay.
    stream.seek(10, TagLib::IOStream::Beginning);
    stream.writeBlock(area +
                      TagLib::ByteVector(static_cast<unsigned int>(oldBody - area.size()), 0));
    return !stream.Failed();
  }
  // Leaves room for the padding, so that the body size below still fits into 28 bits.
  if (area.size() > kMaxSyncSafe - kPadding) return false;
  const std::uint32_t body = area.size() + kPadding;
  // For a file without a tag, the defaults of RawId3v2 supply version 3 and zero flags.
  TagLib::ByteVector bytes = Header(tag, body);
  bytes.append(area);
  bytes.append(TagLib::ByteVector(kPadding, 0));
  // Replaces the whole old tag, or no bytes when there was none; what follows moves back.
  stream.insert(bytes, 0, static_cast<unsigned long>(tag.present ? tag.size : 0));
  return !stream.Failed();
}

}  // namespace sonvia::tags
