#pragma once
// The tags that travel from a source to its output beside the six cells of the tag table:
// the cover picture, the album artist, the disc number and the composer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonvia {

struct CoverPicture {
  std::string mimeType;  // "image/jpeg", "image/png"...
  std::string description;
  int pictureType = 3;             // ID3v2/FLAC picture type, 3 = front cover
  std::vector<std::uint8_t> data;  // the picture's bytes exactly as stored in the source
};

// What travels from a source to its output unseen, beside the six cells.
struct CarriedTags {
  std::optional<CoverPicture> cover;  // front cover first, else the first picture
  std::string albumArtist, discNumber, composer;
  bool empty() const;
};

// From any source type the list accepts (MP3, Ogg and WMA sources too), with TagLib.
// Pictures over 16 MiB are skipped. Empty on any failure.
CarriedTags ReadCarriedTags(const std::string& sourcePath);

// Adds them to a finished, closed output, chosen by its extension (".mp3" and ".mp2": ID3v2
// APIC, TPE2, TPOS, TCOM, keeping the file's ID3v2 version; ".ogg" and ".opus":
// METADATA_BLOCK_PICTURE and the comments ALBUMARTIST, DISCNUMBER, COMPOSER; ".flac": a PICTURE
// block and the same comments; ".mp4", ".m4a", ".m4b": covr, aART,
// disk, ©wrt; ".wma": WM/Picture, WM/AlbumArtist, WM/PartOfSet, WM/Composer; ".wav", ".aac":
// nothing, true). Empty texts are not written. The tags already in the output stay as they
// are (ID3v2 frames byte for byte; an ID3v2.2, unsynchronised or extended-header tag is not
// changed: false). Works on a copy beside the output and replaces the output only when
// everything succeeded: false leaves the output byte for byte as it was.
[[nodiscard]] bool WriteCarriedTags(const std::string& outputPath, const CarriedTags& tags);

// lame writes an ID3v2 length frame TLEN of 4294967295 ms (from the WAV stream's unknown
// length). Sets TLEN of an ".mp3"/".mp2" output to the true length in milliseconds (keeping
// the ID3v2 version, the frame's place and everything else), with the same copy-and-replace
// safety. True also when the file has no ID3v2 tag (nothing to fix), or the right length.
[[nodiscard]] bool SetLengthFrame(const std::string& mp3Path, std::int64_t milliseconds);

}  // namespace sonvia
