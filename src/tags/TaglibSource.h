#pragma once
// Opening a source with the TagLib file type its extension names, and reading its tag texts.

#include <taglib/tfile.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>
#include <taglib/tstring.h>

#include <memory>
#include <string>

#include "SourceTexts.h"

namespace sonvia::tags {

// The file read from stream as the type of the lower-cased extension (".mp3", ".mp1", ".mp2"
// and ".aac" as MPEG files with ID3v2, APE and ID3v1 tags; ".wav", ".aiff", ".aif", ".flac",
// ".mp4", ".m4a", ".m4b", ".mpc", ".ape", ".wma", ".opus"; ".ogg" and ".oga" as Ogg Vorbis,
// Opus or FLAC). Audio properties are not read. Nullptr for any other extension, or when TagLib
// cannot read the file.
std::unique_ptr<TagLib::File> OpenTaglibFile(const std::string& extension,
                                             TagLib::IOStream& stream);

std::string Utf8(const TagLib::String& text);
TagLib::String FromUtf8(const std::string& text);

// The first value of a property ("ARTIST", "DATE"...), empty when there is none.
std::string FirstValue(const TagLib::PropertyMap& properties, const char* key);

// The six texts of the file's tag (its first tag with a text in it).
SourceTexts TaglibTexts(const TagLib::File& file);

}  // namespace sonvia::tags
