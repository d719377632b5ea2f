// MP4, M4A and M4B outputs: TagLib's iTunes atoms, and freeform atoms
// ("----:com.apple.iTunes:KEY") for the keys it has no atom for.
#include <taglib/mp4file.h>

#include "CoverPictures.h"
#include "TagWriters.h"
#include "TaglibSource.h"

namespace sonvia::tags {
namespace {

// A declared type outside these four gives way to what ImageTypeOf makes of the bytes, so a cover
// labelled "image/jpg" can still get its format. A type that matches nothing after that becomes
// Unknown.
TagLib::MP4::CoverArt::Format Mp4Format(const CoverPicture& cover) {
  std::string type = cover.mimeType;
  if (type != "image/jpeg" && type != "image/png" && type != "image/gif" && type != "image/bmp") {
    type = ImageTypeOf(cover.data);
  }
  if (type == "image/jpeg") return TagLib::MP4::CoverArt::JPEG;
  if (type == "image/png") return TagLib::MP4::CoverArt::PNG;
  if (type == "image/gif") return TagLib::MP4::CoverArt::GIF;
  if (type == "image/bmp") return TagLib::MP4::CoverArt::BMP;
  return TagLib::MP4::CoverArt::Unknown;
}

}  // namespace

WriteStatus WriteMp4Tags(FdStream& stream, const OutputTags& tags, TagReport& report) {
  TagLib::MP4::File file(&stream, false);
  TagLib::MP4::Tag* tag = file.isValid() ? file.tag() : nullptr;
  if (tag == nullptr) return stream.Failed() ? WriteStatus::Failed : WriteStatus::Unreadable;
  // setProperties replaces the whole set, so Overlay starts from the file's present properties to
  // keep them. It returns the entries it could not store.
  const TagLib::PropertyMap rest = file.setProperties(Overlay(file.properties(), tags));
  for (const auto& [key, values] : ToPropertyMap(tags.set)) {
    // A freeform atom is made only for keys in tags.set, not for leftovers of the file's own
    // properties.
    if (rest.contains(key)) tag->setItem("----:com.apple.iTunes:" + key, values);
  }
  Account(tags, {}, report);
  if (!tags.pictures.empty()) {
    TagLib::MP4::CoverArtList covers;
    for (const CoverPicture& picture : tags.pictures)
      covers.append(TagLib::MP4::CoverArt(Mp4Format(picture), Bytes(picture.data)));
    tag->setItem("covr", covers);
  }
  // Counted from the tag, not from tags.pictures: with no new pictures, covers already in the file
  // stay and count.
  report.pictures =
      tag->contains("covr") ? static_cast<int>(tag->item("covr").toCoverArtList().size()) : 0;
  const bool saved = file.save();
  // A stream error outranks the result of save.
  if (stream.Failed()) return WriteStatus::Failed;
  return saved ? WriteStatus::Written : WriteStatus::Unreadable;
}

}  // namespace sonvia::tags
