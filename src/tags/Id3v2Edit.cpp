/*
 * Edits text frames in TagLib's in-memory tag; nothing reaches the file until SaveId3v2 runs.
 */
#include "Id3v2Edit.h"

#include <taglib/textidentificationframe.h>

#include <memory>

namespace sonvia::tags {

TagLib::ID3v2::Version Id3v2VersionOf(TagLib::MPEG::File& file) {
  const bool v4 = file.hasID3v2Tag() && file.ID3v2Tag()->header()->majorVersion() == 4;
  return v4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3;
}

void SetTextFrame(TagLib::ID3v2::Tag& tag, const char* id, const TagLib::String& text) {
  // This is a copy of the list, so removeFrame below can change the tag's own list without
  // disturbing the loop.
  const TagLib::ID3v2::FrameList frames = tag.frameList(id);
  if (frames.isEmpty()) {
    auto frame = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>(TagLib::ByteVector(id),
                                                                          TagLib::String::Latin1);
    frame->setText(text);
    // The tag owns the frame from here on.
    tag.addFrame(frame.release());
    return;
  }
  frames.front()->setText(text);
  for (auto it = std::next(frames.begin()); it != frames.end(); ++it)
    tag.removeFrame(*it);
}

bool SaveId3v2(TagLib::MPEG::File& file, TagLib::ID3v2::Version version) {
  // DoNotDuplicate keeps TagLib from copying values between the ID3v2 and ID3v1 tags.
  return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version,
                   TagLib::File::DoNotDuplicate);
}

}  // namespace sonvia::tags
