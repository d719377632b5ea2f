/*
 * Supplies TagLib with two string handlers that decode 8-bit ID3v1 and RIFF INFO texts to UTF-8
 * first, and registers them for the whole process.
 */
#include "TaglibTextHandlers.h"

#include <taglib/id3v1tag.h>
#include <taglib/infotag.h>

#include <string>

#include "TextCodec.h"

namespace sonvia::tags {
namespace {

std::string AsText(const TagLib::ByteVector& data) {
  return std::string(data.data(), data.size());
}

class Id3v1Text : public TagLib::ID3v1::StringHandler {
 public:
  TagLib::String parse(const TagLib::ByteVector& data) const override {
    return TagLib::String(Cp1252ToUtf8(AsText(data)), TagLib::String::UTF8).stripWhiteSpace();
  }
};

class InfoText : public TagLib::RIFF::Info::StringHandler {
 public:
  TagLib::String parse(const TagLib::ByteVector& data) const override {
    const std::string bytes = AsText(data);
    // SanitizeUtf8 alters anything malformed, so an unchanged text is valid UTF-8. A lone 0xE9 is
    // dropped as a cut sequence, differs, and is read as Windows-1252 "é".
    const bool utf8 = SanitizeUtf8(bytes) == bytes;
    return TagLib::String(utf8 ? bytes : Cp1252ToUtf8(bytes), TagLib::String::UTF8);
  }
};

}  // namespace

void UseWindowsTextHandlers() {
  // A local static is initialised once even when threads race here. The handlers are static too,
  // because TagLib keeps just their addresses.
  static const bool installed = [] {
    static const Id3v1Text id3v1;
    static const InfoText info;
    TagLib::ID3v1::Tag::setStringHandler(&id3v1);
    TagLib::RIFF::Info::Tag::setStringHandler(&info);
    return true;
  }();
  (void)installed;
}

}  // namespace sonvia::tags
