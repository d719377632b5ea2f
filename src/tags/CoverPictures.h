#pragma once
// The pictures in a source's tags, whatever kind of tag holds them.

#include <taglib/tfile.h>

#include <optional>
#include <vector>

#include "CarriedTags.h"

namespace sonvia::tags {

// Pictures larger than this are left out.
constexpr std::size_t kMaxPictureBytes = 16 * 1024 * 1024;

// Every picture of the file's tags that is not too large, in the order they are stored.
std::vector<CoverPicture> PicturesIn(TagLib::File& file);

// The first front cover (type 3), else the first picture; none for an empty list.
std::optional<CoverPicture> ChooseCover(std::vector<CoverPicture> pictures);

// Picture types run from 0 (other) to 20 (publisher logo); anything else counts as 0.
int ValidPictureType(int type);

// The image type of picture bytes by their signature ("image/jpeg", "image/png", "image/gif",
// "image/bmp"); empty when it is none of these.
std::string ImageTypeOf(const std::vector<std::uint8_t>& data);

}  // namespace sonvia::tags
