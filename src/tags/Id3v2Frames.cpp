#include "Id3v2Frames.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>

#include "CoverPictures.h"
#include "TaglibSource.h"

namespace sonvia::tags {
namespace {

constexpr std::uint8_t kUnsynchronised = 0x80;
constexpr std::uint8_t kExtendedHeader = 0x40;
constexpr std::uint8_t kFooter = 0x10;
constexpr std::uint32_t kMaxSyncSafe = 0x0FFFFFFF;
constexpr std::uint32_t kPadding = 1024;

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
  while (pos + 10 <= body.size() && body[pos] != 0) {
    for (unsigned int i = pos; i < pos + 4; ++i) {
      if (!IsIdByte(body[i])) return false;
    }
    const std::optional<std::uint32_t> size =
        version == 4 ? SyncSafe(body, pos + 4) : std::optional(body.toUInt(pos + 4, true));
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

TagLib::ByteVector FrameArea(const RawId3v2& tag, const std::vector<Id3v2Frame>& frames) {
  std::vector<bool> placed(frames.size(), false);
  TagLib::ByteVector area;
  for (const Id3v2Frame& old : tag.frames) {
    const auto it = std::find_if(frames.begin(), frames.end(),
                                 [&old](const Id3v2Frame& f) { return f.id == old.id; });
    if (it == frames.end()) {
      area.append(old.bytes);
      continue;
    }
    const auto index = static_cast<std::size_t>(it - frames.begin());
    if (!placed[index]) area.append(it->bytes);
    placed[index] = true;
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!placed[i]) area.append(frames[i].bytes);
  }
  return area;
}

// A frame rendered for an ID3v2 version of our choice (TagLib keeps the header to itself).
template <typename FrameType>
class VersionedFrame : public FrameType {
 public:
  using FrameType::FrameType;
  Id3v2Frame RenderFor(int version) {
    this->header()->setVersion(static_cast<unsigned int>(version));
    const TagLib::ByteVector id = this->frameID();
    return {std::string(id.data(), id.size()), this->render()};
  }
};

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

Id3v2Frame PictureFrame(const CoverPicture& cover, int version) {
  VersionedFrame<TagLib::ID3v2::AttachedPictureFrame> frame;
  frame.setMimeType(FromUtf8(cover.mimeType));
  frame.setDescription(FromUtf8(cover.description));
  frame.setType(
      static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(ValidPictureType(cover.pictureType)));
  frame.setPicture(TagLib::ByteVector(reinterpret_cast<const char*>(cover.data.data()),
                                      static_cast<unsigned int>(cover.data.size())));
  return frame.RenderFor(version);
}

Id3v2Frame TextFrame(const char* id, const std::string& utf8, int version) {
  VersionedFrame<TagLib::ID3v2::TextIdentificationFrame> frame(TagLib::ByteVector(id),
                                                               TagLib::String::Latin1);
  frame.setText(FromUtf8(utf8));
  return frame.RenderFor(version);
}

bool PutId3v2Frames(FdStream& stream, const RawId3v2& tag, const std::vector<Id3v2Frame>& frames) {
  if (frames.empty()) return true;
  const TagLib::ByteVector area = FrameArea(tag, frames);
  const std::int64_t oldBody = tag.present ? tag.size - 10 : 0;
  if (tag.present && area.size() <= oldBody) {
    // Into the old tag's room: the header and the file's length stay.
    stream.seek(10, TagLib::IOStream::Beginning);
    stream.writeBlock(area +
                      TagLib::ByteVector(static_cast<unsigned int>(oldBody - area.size()), 0));
    return !stream.Failed();
  }
  if (area.size() > kMaxSyncSafe - kPadding) return false;
  const std::uint32_t body = area.size() + kPadding;
  TagLib::ByteVector bytes = Header(tag, body);
  bytes.append(area);
  bytes.append(TagLib::ByteVector(kPadding, 0));
  stream.insert(bytes, 0, static_cast<unsigned long>(tag.present ? tag.size : 0));
  return !stream.Failed();
}

}  // namespace sonvia::tags
