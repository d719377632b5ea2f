#pragma once
// Decoding of ID3v2 frame contents by their text-encoding byte (0 Windows-1252, 1 UTF-16 with
// byte-order mark, 2 UTF-16 big-endian, 3 UTF-8) into UTF-8. A content that does not start
// with one of these four bytes is taken as Windows-1252 throughout.

#include <string>
#include <string_view>

namespace sonvia::tags {

// A text frame: encoding byte, then the text (several texts are separated by NULs).
std::string DecodeTextFrame(std::string_view content);

// A comment frame: encoding byte, 3-byte language, description up to its terminator (one zero
// byte, two in UTF-16), then the text; the text, or everything behind the language when the
// description has no terminator.
std::string DecodeCommentFrame(std::string_view content);

// A user URL frame: encoding byte, description up to its terminator, then the URL in
// Latin-1; the URL, or everything behind the encoding byte when there is no terminator.
std::string DecodeUrlFrame(std::string_view content);

}  // namespace sonvia::tags
