#pragma once
// A source's container metadata as FFmpeg reads it: what stands in where TagLib finds nothing.
// Only MP4 files are read so: their QuickTime-style texts (udta strings without an iTunes
// list) are what FFmpeg reads and TagLib does not. For the other types FFmpeg reads the same
// tags as TagLib, and some of its demuxers allocate what a hostile size field asks for before
// reading (a 529-byte WAV file made it allocate 1.7 GB).

#include <optional>
#include <string>

#include "SourceTexts.h"

namespace sonvia::tags {

// The six texts from the metadata of the file open at fd, read as the container its lower-cased
// extension names (".mp4", ".m4a", ".m4b").
// FFmpeg reads only through fd and opens nothing else. std::nullopt for another extension, or
// when FFmpeg cannot read the file as that container.
std::optional<SourceTexts> FfmpegTexts(const std::string& extension, int fd);

}  // namespace sonvia::tags
