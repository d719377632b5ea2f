#pragma once
// Helpers of the libFuzzer targets: the readers take a file name, so each input is written to
// a scratch file first.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvia::fuzz {

// Writes the input to this process's scratch file with the given extension (in $TMPDIR or
// /tmp) and returns its path.
std::string WriteInput(const std::uint8_t* data, std::size_t size, const std::string& extension);

// Stops the run when a reader gave a text that is not valid UTF-8.
void CheckUtf8(const std::string& text);
void CheckUtf8(const std::u16string& text);

}  // namespace sonvia::fuzz
