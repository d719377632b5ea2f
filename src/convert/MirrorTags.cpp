/*
 * Digests a source's sound and tags and sets an output's tags in place. A source gets two hashes,
 * one over its audio packets and one over a text joined from its cells, carried properties and
 * pictures, while a folder picture gets only a hash of its bytes. Writing picks the tag container
 * from the output's extension, then hands one request to the tag pass. The functions share no
 * state and can be called in any order.
 */
#include "MirrorTags.h"

#include <xxhash.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "AudioHash.h"
#include "FileExtension.h"
#include "OutputFormats.h"
#include "SourceTagCells.h"
#include "TagPass.h"
#include "UniqueFd.h"

namespace sonvia::convert {
namespace {

// A value of the digest's text: its length first, so that no two lists of values give the
// same text.
void AddValue(std::string& text, const std::string& value) {
  // The lists "ab", "c" and "a", "bc" hold the same letters but become "2:ab1:c" and "1:a2:bc".
  text += std::to_string(value.size());
  text += ':';
  text += value;
}

// The kind of tag an output holds, by its extension.
// By the format table; a WAV output takes tags only with the source's others (as converted).
std::optional<TagContainer> ContainerOfName(const std::string& ext, bool carried) {
  const std::optional<TagContainer> tags = TagsOfExtension(ext);
  // None is still a value, so WriteOutputTags goes on to the tag pass with it; only an empty
  // optional makes it stop early.
  if (tags == TagContainer::Riff && !carried) return TagContainer::None;
  return tags;
}

}  // namespace

std::string SourceTagsDigest(const std::string& sourcePath) {
  std::string text = "cells";
  // Cells that cannot be read add nothing, while six empty ones add "0:" six times, so the two
  // cases give different texts.
  if (const auto cells = ReadSourceTagCells(sourcePath)) {
    for (const std::string& cell : *cells)
      AddValue(text, cell);
  }
  const CarriedTags carried = ReadCarriedTags(sourcePath);
  text += "carried";
  for (const auto& [key, values] : carried.properties) {
    AddValue(text, key);
    text += std::to_string(values.size());
    for (const std::string& value : values)
      AddValue(text, value);
  }
  text += "pictures";
  for (const CoverPicture& picture : carried.pictures) {
    AddValue(text, picture.mimeType);
    AddValue(text, picture.description);
    AddValue(text, std::to_string(picture.pictureType));
    AddValue(text, std::string(picture.data.begin(), picture.data.end()));
  }
  const XXH128_hash_t hash = XXH3_128bits(text.data(), text.size());
  return HashHex(hash.high64, hash.low64);
}

SourceDigests DigestSource(const std::string& sourcePath) {
  AudioHashResult audio = HashAudioPackets(sourcePath);
  // Without an audio hash the tags are not read, and the empty audio field makes ok() false.
  if (!audio.ok()) return {{}, {}, audio.reason};
  return {audio.hash, SourceTagsDigest(sourcePath), {}};
}

SourceDigests DigestPicture(const std::string& picturePath) {
  UniqueFd fd(::open(picturePath.c_str(), O_RDONLY | O_CLOEXEC));
  std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(),
                                                                        XXH3_freeState);
  if (!fd.Valid() || !state || XXH3_128bits_reset(state.get()) == XXH_ERROR)
    return {{}, {}, "Die Datei kann nicht gelesen werden."};
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
    // A read interrupted by a signal is tried again. Other errors give up, because the hash of a
    // part would pass for the hash of the picture.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {{}, {}, "Die Datei kann nicht gelesen werden."};
    if (n == 0) break;
    XXH3_128bits_update(state.get(), buffer.data(), static_cast<std::size_t>(n));
  }
  const XXH128_hash_t hash = XXH3_128bits_digest(state.get());
  return {HashHex(hash.high64, hash.low64), {}, {}};
}

bool WriteOutputTags(const std::string& outputPath, const TagTexts& cells,
                     const CarriedTags* carried) {
  const std::optional<TagContainer> container =
      ContainerOfName(tags::LowerExtension(outputPath), carried != nullptr);
  const bool anyCell = !(cells.artist.empty() && cells.title.empty() && cells.album.empty() &&
                         cells.genre.empty() && cells.year.empty() && cells.track.empty());
  // Without a container the call succeeds only when there is nothing to write: one filled cell, or
  // carried tags that are not null, make it false.
  if (!container) return !anyCell && carried == nullptr;
  TagPassRequest request;
  request.output = outputPath;
  request.container = *container;
  request.cells = {cells.artist, cells.title, cells.album, cells.genre, cells.year, cells.track};
  request.carryOver = carried != nullptr;
  if (carried != nullptr) request.source = *carried;
  request.emptyCellsRemove = false;
  return CarryTags(request).ok;
}

}  // namespace sonvia::convert
