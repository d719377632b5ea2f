#pragma once
// Changing single frames of an MPEG file's ID3v2 tag and saving it in the version it had.

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace sonvia::tags {

// The version to save the file's tag in: 2.4 when it has a 2.4 tag, else 2.3.
TagLib::ID3v2::Version Id3v2VersionOf(TagLib::MPEG::File& file);

// Gives the first frame `id` the text and removes any further ones; adds the frame when there
// is none. The frame keeps its place and encoding; a new one is written in ISO-8859-1 when the
// text fits it, else in UTF-16 (UTF-8 in 2.4).
void SetTextFrame(TagLib::ID3v2::Tag& tag, const char* id, const TagLib::String& text);

// Writes the ID3v2 tag in the given version; ID3v1 and APE tags stay as they are.
[[nodiscard]] bool SaveId3v2(TagLib::MPEG::File& file, TagLib::ID3v2::Version version);

}  // namespace sonvia::tags
