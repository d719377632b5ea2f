/*
 * Picks the TagLib file class by extension, constructs it on the caller's stream without reading
 * audio properties, and rejects what TagLib finds invalid. The text handlers are installed before
 * construction, because the constructors already read the tags. Text crosses between TagLib
 * strings and UTF-8 through one pair of functions, which the property lookups here share with the
 * tag writers.
 */
#include "TaglibSource.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include "AsfHeaderCheck.h"
#include "TaglibTextHandlers.h"

namespace sonvia::tags {
namespace {

// TagLib does not take ownership of a stream passed this way, so the stream must outlive the
// returned file. The extension is compared as it is, so it needs its dot and lower case.
std::unique_ptr<TagLib::File> Construct(const std::string& ext, TagLib::IOStream* stream) {
  using namespace TagLib;
  ID3v2::FrameFactory* frames = ID3v2::FrameFactory::instance();
  if (ext == ".mp3" || ext == ".mp1" || ext == ".mp2" || ext == ".aac") {
    return std::make_unique<MPEG::File>(stream, frames, false);
  }
  if (ext == ".flac") return std::make_unique<FLAC::File>(stream, frames, false);
  if (ext == ".wav") return std::make_unique<RIFF::WAV::File>(stream, false);
  if (ext == ".aiff" || ext == ".aif") return std::make_unique<RIFF::AIFF::File>(stream, false);
  if (ext == ".mp4" || ext == ".m4a" || ext == ".m4b") {
    return std::make_unique<MP4::File>(stream, false);
  }
  if (ext == ".mpc") return std::make_unique<MPC::File>(stream, false);
  if (ext == ".ape") return std::make_unique<APE::File>(stream, false);
  if (ext == ".opus") return std::make_unique<Ogg::Opus::File>(stream, false);
  if (ext == ".wma") {
    // Checked before ASF::File exists, since its constructor parses the header at once.
    if (!AsfCountsFit(*stream)) return nullptr;
    return std::make_unique<ASF::File>(stream, false);
  }
  return nullptr;
}

// An Ogg file of any of the codecs with Vorbis comments.
std::unique_ptr<TagLib::File> ConstructOgg(TagLib::IOStream* stream) {
  using namespace TagLib;
  // Each class accepts only its own codec, so they are tried in turn until one is valid. If none
  // is, the last one is returned invalid and OpenTaglibFile turns it into nullptr.
  std::unique_ptr<File> file = std::make_unique<Ogg::Vorbis::File>(stream, false);
  if (!file->isValid()) file = std::make_unique<Ogg::Opus::File>(stream, false);
  if (!file->isValid()) file = std::make_unique<Ogg::FLAC::File>(stream, false);
  return file;
}

}  // namespace

std::unique_ptr<TagLib::File> OpenTaglibFile(const std::string& extension,
                                             TagLib::IOStream& stream) {
  UseWindowsTextHandlers();
  std::unique_ptr<TagLib::File> file = extension == ".ogg" || extension == ".oga"
                                           ? ConstructOgg(&stream)
                                           : Construct(extension, &stream);
  // Covers both an extension without a class and a file its class could not read.
  if (file == nullptr || !file->isValid()) return nullptr;
  return file;
}

std::string Utf8(const TagLib::String& text) {
  // true asks TagLib for UTF-8; without it the result would be Latin-1.
  return text.to8Bit(true);
}

TagLib::String FromUtf8(const std::string& text) {
  return TagLib::String(text, TagLib::String::UTF8);
}

std::string FirstValue(const TagLib::PropertyMap& properties, const char* key) {
  const auto it = properties.find(key);
  // A key can be present with an empty list, on which front() must not be called.
  if (it == properties.end() || it->second.isEmpty()) return {};
  return Utf8(it->second.front());
}

SourceTexts TaglibTexts(const TagLib::File& file) {
  const TagLib::PropertyMap properties = file.properties();
  // The values are assigned by position, so their order has to match the fields of SourceTexts.
  return {FirstValue(properties, "ARTIST"), FirstValue(properties, "TITLE"),
          FirstValue(properties, "ALBUM"),  FirstValue(properties, "GENRE"),
          FirstValue(properties, "DATE"),   FirstValue(properties, "TRACKNUMBER")};
}

}  // namespace sonvia::tags
