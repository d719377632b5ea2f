#include "MirrorTags.h"

#include <taglib/asffile.h>
#include <taglib/mp4file.h>
#include <taglib/vorbisfile.h>
#include <xxhash.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>

#include "AudioHash.h"
#include "FileExtension.h"
#include "Id3v2Frames.h"
#include "ReplacementFile.h"
#include "SourceTagCells.h"
#include "TaglibSource.h"
#include "TextRules.h"
#include "UniqueFd.h"

namespace sonvia::convert {
namespace {

// A value of the digest's text: its length first, so that no two lists of values give the
// same text.
void AddValue(std::string& text, const std::string& value) {
  text += std::to_string(value.size());
  text += ':';
  text += value;
}

bool CellsToId3v2(tags::FdStream& stream, const TagTexts& cells) {
  const std::optional<tags::RawId3v2> tag = tags::ReadRawId3v2(stream);
  if (!tag) return false;
  const std::pair<const char*, const std::string*> texts[] = {
      {"TPE1", &cells.artist},
      {"TIT2", &cells.title},
      {"TALB", &cells.album},
      {"TCON", &cells.genre},
      {tag->version == 4 ? "TDRC" : "TYER", &cells.year},
      {"TRCK", &cells.track}};
  std::vector<tags::Id3v2Frame> frames;
  for (const auto& [id, text] : texts) {
    if (!text->empty()) frames.push_back(tags::TextFrame(id, *text, tag->version));
  }
  return tags::PutId3v2Frames(stream, *tag, frames);
}

void CellsToTag(TagLib::Tag& tag, const TagTexts& cells) {
  if (!cells.artist.empty()) tag.setArtist(tags::FromUtf8(cells.artist));
  if (!cells.title.empty()) tag.setTitle(tags::FromUtf8(cells.title));
  if (!cells.album.empty()) tag.setAlbum(tags::FromUtf8(cells.album));
  if (!cells.genre.empty()) tag.setGenre(tags::FromUtf8(cells.genre));
  if (const auto year = tags::IntegerValue(cells.year)) tag.setYear(static_cast<unsigned>(*year));
  if (const auto track = tags::IntegerValue(cells.track))
    tag.setTrack(static_cast<unsigned>(*track));
}

template <typename File>
bool CellsByTaglib(tags::FdStream& stream, const TagTexts& cells) {
  File file(&stream, false);
  if (!file.isValid() || file.tag() == nullptr) return false;
  CellsToTag(*file.tag(), cells);
  return file.save();
}

bool WriteCells(const std::string& path, const std::string& ext, const TagTexts& cells) {
  bool (*edit)(tags::FdStream&, const TagTexts&) = nullptr;
  if (ext == ".mp3" || ext == ".mp2") edit = CellsToId3v2;
  if (ext == ".ogg") edit = CellsByTaglib<TagLib::Ogg::Vorbis::File>;
  if (ext == ".mp4" || ext == ".m4a" || ext == ".m4b") edit = CellsByTaglib<TagLib::MP4::File>;
  if (ext == ".wma") edit = CellsByTaglib<TagLib::ASF::File>;
  if (edit == nullptr) return false;
  return tags::EditCopyOf(path, [&cells, edit](tags::FdStream& s) { return edit(s, cells); });
}

}  // namespace

std::string SourceTagsDigest(const std::string& sourcePath) {
  std::string text = "cells";
  if (const auto cells = ReadSourceTagCells(sourcePath)) {
    for (const std::string& cell : *cells)
      AddValue(text, cell);
  }
  const CarriedTags carried = ReadCarriedTags(sourcePath);
  text += "carried";
  AddValue(text, carried.albumArtist);
  AddValue(text, carried.discNumber);
  AddValue(text, carried.composer);
  if (const auto& cover = carried.cover) {
    AddValue(text, cover->mimeType);
    AddValue(text, cover->description);
    AddValue(text, std::to_string(cover->pictureType));
    AddValue(text, std::string(cover->data.begin(), cover->data.end()));
  }
  const XXH128_hash_t hash = XXH3_128bits(text.data(), text.size());
  return HashHex(hash.high64, hash.low64);
}

SourceDigests DigestSource(const std::string& sourcePath) {
  AudioHashResult audio = HashAudioPackets(sourcePath);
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
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {{}, {}, "Die Datei kann nicht gelesen werden."};
    if (n == 0) break;
    XXH3_128bits_update(state.get(), buffer.data(), static_cast<std::size_t>(n));
  }
  const XXH128_hash_t hash = XXH3_128bits_digest(state.get());
  return {HashHex(hash.high64, hash.low64), {}, {}};
}

bool WriteOutputTags(const std::string& outputPath, const TagTexts& cells,
                     const CarriedTags* carried) try {
  const std::string ext = tags::LowerExtension(outputPath);
  if (ext == ".wav" || ext == ".aac") return true;
  const bool anyCell = !(cells.artist.empty() && cells.title.empty() && cells.album.empty() &&
                         cells.genre.empty() && cells.year.empty() && cells.track.empty());
  if (anyCell && !WriteCells(outputPath, ext, cells)) return false;
  return carried == nullptr || WriteCarriedTags(outputPath, *carried);
} catch (const std::exception&) {
  return false;
}

}  // namespace sonvia::convert
