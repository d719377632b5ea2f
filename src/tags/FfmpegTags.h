#pragma once
// A source's container metadata as FFmpeg reads it: what stands in where TagLib finds nothing.

#include <optional>
#include <string>

#include "SourceTexts.h"

namespace sonvia::tags {

// The six texts from the metadata of the file open at fd, read as the container its lower-cased
// extension names (".wav", ".aac", ".mp4", ".mp1", ".mp2", ".aiff", ".flac", ".mpc", ".ape").
// FFmpeg reads only through fd and opens nothing else. std::nullopt for another extension, or
// when FFmpeg cannot read the file as that container.
std::optional<SourceTexts> FfmpegTexts(const std::string& extension, int fd);

}  // namespace sonvia::tags
