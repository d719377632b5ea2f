#pragma once
// The pictures in a source's tags, whatever kind of tag holds them.

#include <taglib/tfile.h>

#include <vector>

#include "CarriedTags.h"

namespace sonvia::tags {

// Every picture of the file's tags up to kMaxPictureBytes, in the order they are stored.
std::vector<CoverPicture> PicturesIn(TagLib::File& file);

// Picture types run from 0 (other) to 20 (publisher logo); anything else counts as 0.
int ValidPictureType(int type);

// The image type of picture bytes by their signature ("image/jpeg", "image/png", "image/gif",
// "image/bmp"); empty when it is none of these.
std::string ImageTypeOf(const std::vector<std::uint8_t>& data);

}  // namespace sonvia::tags
