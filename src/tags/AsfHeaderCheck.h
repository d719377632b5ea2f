#pragma once
// A guard in front of TagLib's ASF reader.

#include <taglib/tiostream.h>

namespace sonvia::tags {

// Whether TagLib's reading of an ASF header stays inside the file. TagLib reads as many tag
// entries as an object's 16-bit count says, also past the end of the file, where every entry
// comes out empty: a few hundred hostile bytes make it build 65535 of them (slow, and far
// slower under the sanitizers). This walks the header as TagLib 1.13 does and gives false when
// a count would carry on past the end. True for a file that is no ASF file.
bool AsfCountsFit(TagLib::IOStream& stream);

}  // namespace sonvia::tags
