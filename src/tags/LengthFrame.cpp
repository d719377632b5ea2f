#include <fcntl.h>

#include <algorithm>
#include <exception>

#include "CarriedTags.h"
#include "FileExtension.h"
#include "Id3v2Frames.h"
#include "ReplacementFile.h"

namespace sonvia {
namespace {

// Whether the file's ID3v2 tag needs the length frame: false when it has no tag or already
// that frame; std::nullopt when it cannot be read or changed.
std::optional<bool> NeedsLengthFrame(const std::string& path, const tags::Id3v2Frame& length) {
  tags::FdStream stream(OpenRegularFile(path, O_RDONLY), path, false);
  if (!stream.isOpen()) return std::nullopt;
  const std::optional<tags::RawId3v2> tag = tags::ReadRawId3v2(stream);
  if (!tag) return std::nullopt;
  if (!tag->present) return false;
  const auto same = [](const tags::Id3v2Frame& f) { return f.id == "TLEN"; };
  const auto first = std::find_if(tag->frames.begin(), tag->frames.end(), same);
  return first == tag->frames.end() || first->bytes != length.bytes ||
         std::count_if(tag->frames.begin(), tag->frames.end(), same) > 1;
}

bool SetLength(tags::FdStream& stream, const std::string& text) {
  const std::optional<tags::RawId3v2> tag = tags::ReadRawId3v2(stream);
  if (!tag || !tag->present) return false;
  return tags::PutId3v2Frames(stream, *tag, {tags::TextFrame("TLEN", text, tag->version)});
}

}  // namespace

bool SetLengthFrame(const std::string& mp3Path, std::int64_t milliseconds) try {
  const std::string ext = tags::LowerExtension(mp3Path);
  if ((ext != ".mp3" && ext != ".mp2") || milliseconds < 0) return false;
  const std::string text = std::to_string(milliseconds);
  // A frame this short is the same in ID3v2.3 and 2.4.
  const std::optional<bool> needed = NeedsLengthFrame(mp3Path, tags::TextFrame("TLEN", text, 3));
  if (!needed) return false;
  if (!*needed) return true;
  return tags::EditCopyOf(mp3Path,
                          [&text](tags::FdStream& stream) { return SetLength(stream, text); });
} catch (const std::exception&) {
  return false;
}

}  // namespace sonvia
