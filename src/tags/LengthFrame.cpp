#include <fcntl.h>

#include <exception>

#include "CarriedTags.h"
#include "FileExtension.h"
#include "Id3v2Edit.h"
#include "ReplacementFile.h"
#include "TaglibSource.h"

namespace sonvia {
namespace {

// Whether the file's ID3v2 tag needs a TLEN of text: false when it has no tag or already that
// length; std::nullopt when it cannot be read.
std::optional<bool> NeedsLengthFrame(const std::string& path, const std::string& text) {
  tags::FdStream stream(tags::OpenRegularFile(path, O_RDONLY), path, false);
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isValid() || stream.Failed()) return std::nullopt;
  if (!file.hasID3v2Tag()) return false;
  const TagLib::ID3v2::FrameList frames = file.ID3v2Tag()->frameList("TLEN");
  return frames.size() != 1 || tags::Utf8(frames.front()->toString()) != text;
}

bool SetLength(tags::FdStream& stream, const std::string& text) {
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isValid() || !file.hasID3v2Tag()) return false;
  const TagLib::ID3v2::Version version = tags::Id3v2VersionOf(file);
  tags::SetTextFrame(*file.ID3v2Tag(), "TLEN", tags::FromUtf8(text));
  return tags::SaveId3v2(file, version);
}

}  // namespace

bool SetLengthFrame(const std::string& mp3Path, std::int64_t milliseconds) try {
  const std::string ext = tags::LowerExtension(mp3Path);
  if ((ext != ".mp3" && ext != ".mp2") || milliseconds < 0) return false;
  const std::string text = std::to_string(milliseconds);
  const std::optional<bool> needed = NeedsLengthFrame(mp3Path, text);
  if (!needed) return false;
  if (!*needed) return true;
  return tags::EditCopyOf(mp3Path,
                          [&text](tags::FdStream& stream) { return SetLength(stream, text); });
} catch (const std::exception&) {
  return false;
}

}  // namespace sonvia
