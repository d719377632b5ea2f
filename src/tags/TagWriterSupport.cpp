/*
 * Turns the merged tag set into TagLib's own types for the container writers and works out what
 * the report says. Text passes through FromUtf8 on its way, picture bytes through Bytes, and
 * picture types through ValidPictureType. A writer can lay the set over the output's existing
 * properties, and afterwards account for the keys TagLib could not place.
 */
#include <algorithm>
#include <set>

#include "CoverPictures.h"
#include "TagWriters.h"
#include "TaglibSource.h"

namespace sonvia::tags {

TagLib::PropertyMap ToPropertyMap(const TagProperties& properties) {
  TagLib::PropertyMap map;
  for (const auto& [key, values] : properties) {
    TagLib::StringList list;
    for (const std::string& value : values)
      list.append(FromUtf8(value));
    // TagLib's insert appends to a key already present and ignores the case of keys, so two keys
    // differing only in case end up sharing their values.
    map.insert(FromUtf8(key), list);
  }
  return map;
}

TagLib::PropertyMap Overlay(const TagLib::PropertyMap& own, const OutputTags& tags) {
  TagLib::PropertyMap map = own;
  // Clearing comes first: a key both cleared and set still ends up with the new values.
  for (const std::string& key : tags.cleared)
    map.erase(FromUtf8(key));
  for (const auto& [key, values] : ToPropertyMap(tags.set))
    map.replace(key, values);
  return map;
}

void Account(const OutputTags& tags, const TagLib::PropertyMap& unsupported, TagReport& report) {
  // Sets give the sorted order the report promises and list a key once, even when it is both
  // refused and unsupported.
  std::set<std::string> dropped(tags.refused.begin(), tags.refused.end());
  std::set<std::string> kept;
  for (const auto& [key, values] : tags.set) {
    if (unsupported.contains(FromUtf8(key))) {
      dropped.insert(key);
    } else {
      kept.insert(key);
    }
  }
  report.kept.assign(kept.begin(), kept.end());
  report.dropped.assign(dropped.begin(), dropped.end());
}

TagLib::ByteVector Bytes(const std::vector<std::uint8_t>& data) {
  // TagLib copies the bytes, so the result does not depend on the vector living on.
  return TagLib::ByteVector(reinterpret_cast<const char*>(data.data()),
                            static_cast<unsigned int>(data.size()));
}

std::unique_ptr<TagLib::FLAC::Picture> FlacPicture(const CoverPicture& cover) {
  auto picture = std::make_unique<TagLib::FLAC::Picture>();
  picture->setMimeType(FromUtf8(cover.mimeType));
  picture->setDescription(FromUtf8(cover.description));
  picture->setType(static_cast<TagLib::FLAC::Picture::Type>(ValidPictureType(cover.pictureType)));
  picture->setData(Bytes(cover.data));
  return picture;
}

std::unique_ptr<TagLib::ID3v2::AttachedPictureFrame> ApicFrame(const CoverPicture& cover) {
  auto frame = std::make_unique<TagLib::ID3v2::AttachedPictureFrame>();
  frame->setMimeType(FromUtf8(cover.mimeType));
  frame->setDescription(FromUtf8(cover.description));
  frame->setType(
      static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(ValidPictureType(cover.pictureType)));
  frame->setPicture(Bytes(cover.data));
  return frame;
}

}  // namespace sonvia::tags
