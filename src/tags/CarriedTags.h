#pragma once
// What travels from a source to its output beside the six cells of the tag table: the
// source's whole tag set and every picture, read with TagLib.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sonvia {

struct CoverPicture {
  std::string mimeType;  // "image/jpeg", "image/png"...
  std::string description;
  int pictureType = 3;             // ID3v2/FLAC picture type, 3 = front cover
  std::vector<std::uint8_t> data;  // the picture's bytes exactly as stored in the source
};

// A tag set as TagLib's property map names it: upper-case keys ("ARTIST", "TRACKNUMBER",
// "REPLAYGAIN_TRACK_GAIN", "MUSICBRAINZ_ALBUMID"...), each with its values in order.
using TagProperties = std::map<std::string, std::vector<std::string>>;

// What a source gives its outputs.
struct CarriedTags {
  TagProperties properties;            // values valid UTF-8, without NULs, none empty
  std::vector<CoverPicture> pictures;  // the first front cover first, then the others as stored
  std::vector<std::string> refused;    // keys left out: unsafe names, or beyond the limits below

  bool empty() const { return properties.empty() && pictures.empty(); }
  // The key's first value; empty when it has none.
  std::string First(const std::string& key) const;
};

// What one output takes at most from its source. Pictures come after the texts and are left
// out, the later ones first, where they would pass the total.
inline constexpr std::size_t kMaxCarriedBytes = 64 * 1024 * 1024;  // keys, values and pictures
inline constexpr std::size_t kMaxPictureBytes = 16 * 1024 * 1024;  // each picture
inline constexpr std::size_t kMaxCarriedPictures = 100;
inline constexpr std::size_t kMaxCarriedKeys = 1000;
inline constexpr std::size_t kMaxValuesPerKey = 100;
inline constexpr std::size_t kMaxKeyLength = 128;
// Refused keys beyond this many are left out of the list.
inline constexpr std::size_t kMaxRefusedListed = 100;

// The tags of a source of any type the list accepts, read with TagLib through fd (a descriptor
// of the source, which is neither moved nor closed; sourceName gives the type by its
// extension). Keys are taken in the Vorbis comment rule (printable ASCII from ' ' to '}', no
// '='; up to kMaxKeyLength characters); tags that describe the source file rather than its
// music (LENGTH, ENCODER, ENCODING, ENCODEDBY, a channel mask, iTunes gapless and loudness
// data) stay behind. A tag or
// picture that cannot be read is left out; what could be read is kept. Never throws.
CarriedTags ReadCarriedTags(int fd, const std::string& sourceName);
// The same, opening the file at path.
CarriedTags ReadCarriedTags(const std::string& sourcePath);

}  // namespace sonvia
