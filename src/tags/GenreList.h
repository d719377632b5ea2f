#pragma once
// The 148 ID3v1 genre names: 0 to 79 of the ID3v1 standard, 80 to 147 the Winamp extensions.

#include <array>
#include <cstddef>
#include <string_view>

namespace sonvia::tags {

inline constexpr std::size_t kGenreCount = 148;
extern const std::array<std::string_view, kGenreCount> kGenreNames;

}  // namespace sonvia::tags
