#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sonvia::enc {

// An ID3v2.3 tag of text frames (frame id, UTF-8 text), in the given order, without padding.
// A text that fits ISO-8859-1 is written in it; any other is written as UTF-16 with a byte order
// mark. Bytes that are no valid UTF-8 become U+FFFD. Empty texts are left out; with no frame at
// all the tag is empty (no bytes).
std::vector<std::uint8_t> MakeId3v2Tag(
    const std::vector<std::pair<std::string, std::string>>& frames);

}  // namespace sonvia::enc
