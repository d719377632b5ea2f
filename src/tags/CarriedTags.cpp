#include "CarriedTags.h"

#include <fcntl.h>

#include <exception>

#include "CoverPictures.h"
#include "FdStream.h"
#include "FileExtension.h"
#include "SourceTexts.h"
#include "TaglibSource.h"

namespace sonvia {

bool CarriedTags::empty() const {
  return !cover && albumArtist.empty() && discNumber.empty() && composer.empty();
}

CarriedTags ReadCarriedTags(const std::string& sourcePath) try {
  tags::FdStream stream(OpenRegularFile(sourcePath, O_RDONLY), sourcePath, false);
  const std::unique_ptr<TagLib::File> file =
      tags::OpenTaglibFile(tags::LowerExtension(sourcePath), stream);
  if (file == nullptr) return {};
  const TagLib::PropertyMap properties = file->properties();
  CarriedTags carried;
  carried.albumArtist = tags::CleanText(tags::FirstValue(properties, "ALBUMARTIST"));
  carried.discNumber = tags::CleanText(tags::FirstValue(properties, "DISCNUMBER"));
  carried.composer = tags::CleanText(tags::FirstValue(properties, "COMPOSER"));
  carried.cover = tags::ChooseCover(tags::PicturesIn(*file));
  if (stream.Failed()) return {};
  return carried;
} catch (const std::exception&) {
  return {};
}

}  // namespace sonvia
