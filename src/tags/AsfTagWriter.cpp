// WMA outputs: the content description (title, author, copyright, description, rating) and the
// standard WM/ attributes TagLib knows; other keys are dropped.
#include <taglib/asffile.h>

#include <algorithm>
#include <array>

#include "AsfHeaderCheck.h"
#include "CoverPictures.h"
#include "TagWriters.h"
#include "TaglibSource.h"
#include "TextRules.h"

namespace sonvia::tags {
namespace {

// The keys the content description holds, one text each: several values are joined as
// Windows Media Player shows them.
constexpr std::array<const char*, 5> kSingleTexts = {"TITLE", "ARTIST", "COPYRIGHT", "COMMENT",
                                                     "RATING"};
// FFmpeg's muxer writes every key also as an extended descriptor: the content description's
// texts would stand twice.
constexpr std::array<const char*, 6> kMuxerCopies = {"title",       "author",  "copyright",
                                                     "description", "comment", "rating"};

OutputTags ForAsf(const OutputTags& tags) {
  OutputTags out = tags;
  for (const char* key : kSingleTexts) {
    auto it = out.set.find(key);
    if (it == out.set.end() || it->second.size() < 2) continue;
    std::string joined;
    for (const std::string& value : it->second)
      joined += (joined.empty() ? "" : "; ") + value;
    it->second = {joined};
  }
  // WM/TrackNumber is a number: the total has no place.
  if (auto it = out.set.find("TRACKNUMBER"); it != out.set.end() && !it->second.empty()) {
    it->second = {std::string(TrimBlank(BeforeFirst(it->second.front(), '/')))};
  }
  return out;
}

TagLib::ASF::Attribute PictureAttribute(const CoverPicture& cover) {
  TagLib::ASF::Picture picture;
  picture.setMimeType(FromUtf8(cover.mimeType));
  picture.setDescription(FromUtf8(cover.description));
  picture.setType(static_cast<TagLib::ASF::Picture::Type>(ValidPictureType(cover.pictureType)));
  picture.setPicture(Bytes(cover.data));
  return TagLib::ASF::Attribute(picture);
}

}  // namespace

WriteStatus WriteAsfTags(FdStream& stream, const OutputTags& tags, TagReport& report) {
  if (!AsfCountsFit(stream)) return stream.Failed() ? WriteStatus::Failed : WriteStatus::Unreadable;
  TagLib::ASF::File file(&stream, false);
  TagLib::ASF::Tag* tag = file.isValid() ? file.tag() : nullptr;
  if (tag == nullptr) return stream.Failed() ? WriteStatus::Failed : WriteStatus::Unreadable;
  const OutputTags asf = ForAsf(tags);
  const TagLib::PropertyMap rest = file.setProperties(Overlay(file.properties(), asf));
  Account(asf, rest, report);
  for (const char* copy : kMuxerCopies)
    tag->removeItem(copy);
  // The design's WM/Track goes with the track number.
  if (std::find(tags.cleared.begin(), tags.cleared.end(), "TRACKNUMBER") != tags.cleared.end()) {
    tag->removeItem("WM/Track");
  }
  if (!tags.pictures.empty()) {
    // TagLib writes the first attribute of a name into the extended content description and
    // the others into the metadata library, which stands before it in FFmpeg's header: the
    // last picture goes first so that readers meet them in their order.
    std::vector<CoverPicture> order = tags.pictures;
    std::rotate(order.rbegin(), order.rbegin() + 1, order.rend());
    tag->removeItem("WM/Picture");
    for (const CoverPicture& picture : order)
      tag->addAttribute("WM/Picture", PictureAttribute(picture));
  }
  report.pictures =
      tag->contains("WM/Picture") ? static_cast<int>(tag->attribute("WM/Picture").size()) : 0;
  const bool saved = file.save();
  if (stream.Failed()) return WriteStatus::Failed;
  return saved ? WriteStatus::Written : WriteStatus::Unreadable;
}

}  // namespace sonvia::tags
