/*
 * Puts a carried cover, album artist, disc number and composer into the tags of an output file.
 * WriteCarriedTags picks an editor by the output's extension and passes it to tags::EditCopyOf,
 * which supplies the stream the editor works on. The editors share one signature and one contract:
 * false when the stream can't be read as their format or the save fails, and a carried field that
 * is empty leaves the output's own value alone. ID3v2 is edited as raw frames, the other formats
 * through TagLib's file classes.
 */
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>

#include <exception>
#include <memory>

#include "AsfHeaderCheck.h"
#include "CarriedTags.h"
#include "CoverPictures.h"
#include "FileExtension.h"
#include "Id3v2Frames.h"
#include "ReplacementFile.h"
#include "TaglibSource.h"
#include "TextRules.h"

namespace sonvia {
namespace {

using Editor = bool (*)(tags::FdStream&, const CarriedTags&);

// TagLib counts bytes in an unsigned int, so the size is narrowed here. PicturesIn drops pictures
// above 16 MiB, far below that range. The vector gets its own copy of the bytes.
TagLib::ByteVector Bytes(const std::vector<std::uint8_t>& data) {
  return TagLib::ByteVector(reinterpret_cast<const char*>(data.data()),
                            static_cast<unsigned int>(data.size()));
}

// Collects the new frames first and hands them over in one call, so a tag that can't be read ends
// the edit before any frame is built.
bool EditId3v2(tags::FdStream& stream, const CarriedTags& carried) {
  const std::optional<tags::RawId3v2> tag = tags::ReadRawId3v2(stream);
  if (!tag) return false;
  std::vector<tags::Id3v2Frame> frames;
  // Frames are built for the version of the tag already in the stream, which is why that tag has
  // to be read first.
  if (carried.cover) frames.push_back(tags::PictureFrame(*carried.cover, tag->version));
  const std::pair<const char*, const std::string*> texts[] = {
      {"TPE2", &carried.albumArtist}, {"TPOS", &carried.discNumber}, {"TCOM", &carried.composer}};
  for (const auto& [id, text] : texts) {
    if (!text->empty()) frames.push_back(tags::TextFrame(id, *text, tag->version));
  }
  return tags::PutId3v2Frames(stream, *tag, frames);
}

// The caller owns the returned picture; both callers pass it straight to addPicture, where TagLib
// takes it over. Until release() the unique_ptr frees it if a setter throws.
TagLib::FLAC::Picture* NewFlacPicture(const CoverPicture& cover) {
  auto picture = std::make_unique<TagLib::FLAC::Picture>();
  picture->setMimeType(tags::FromUtf8(cover.mimeType));
  picture->setDescription(tags::FromUtf8(cover.description));
  // The type is brought into 0 to 20 before the cast, so 25 is stored as 0.
  picture->setType(
      static_cast<TagLib::FLAC::Picture::Type>(tags::ValidPictureType(cover.pictureType)));
  picture->setData(Bytes(cover.data));
  return picture.release();
}

// Shared by the Ogg and FLAC editors, which both keep their texts in a Vorbis comment.
void AddComments(TagLib::Ogg::XiphComment& comment, const CarriedTags& carried) {
  const std::pair<const char*, const std::string*> texts[] = {{"ALBUMARTIST", &carried.albumArtist},
                                                              {"DISCNUMBER", &carried.discNumber},
                                                              {"COMPOSER", &carried.composer}};
  for (const auto& [key, text] : texts) {
    // The last argument makes addField replace the values already under the key; without it an
    // output that has a COMPOSER would end up with two.
    if (!text->empty()) comment.addField(key, tags::FromUtf8(*text), true);
  }
}

// Ogg Vorbis and Ogg Opus: the picture as METADATA_BLOCK_PICTURE in the comments.
template <typename OggFile>
bool EditOgg(tags::FdStream& stream, const CarriedTags& carried) {
  // The false skips reading the audio properties, which a tag edit doesn't need.
  OggFile file(&stream, false);
  TagLib::Ogg::XiphComment* comment = file.isValid() ? file.tag() : nullptr;
  if (comment == nullptr) return false;
  if (carried.cover) {
    // Old pictures go only when there is a new one, so the output then holds exactly the carried
    // cover, and otherwise keeps what it had.
    comment->removeAllPictures();
    comment->addPicture(NewFlacPicture(*carried.cover));
  }
  AddComments(*comment, carried);
  return file.save();
}

// FLAC: the picture as a PICTURE block, the texts in the Vorbis comments.
bool EditFlac(tags::FdStream& stream, const CarriedTags& carried) {
  TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  // The true creates a comment when the file has none, so a valid FLAC file without tags can still
  // take the texts.
  TagLib::Ogg::XiphComment* comment = file.isValid() ? file.xiphComment(true) : nullptr;
  if (comment == nullptr) return false;
  if (carried.cover) {
    file.removePictures();
    file.addPicture(NewFlacPicture(*carried.cover));
  }
  AddComments(*comment, carried);
  return file.save();
}

// The format stored beside an MP4 cover. A MIME type outside the four known names, such as
// "image/jpg" or an empty one, gives way to the signature: bytes starting FF D8 FF then yield
// JPEG.
TagLib::MP4::CoverArt::Format Mp4Format(const CoverPicture& cover) {
  std::string type = cover.mimeType;
  if (type != "image/jpeg" && type != "image/png" && type != "image/gif" && type != "image/bmp") {
    type = tags::ImageTypeOf(cover.data);
  }
  if (type == "image/jpeg") return TagLib::MP4::CoverArt::JPEG;
  if (type == "image/png") return TagLib::MP4::CoverArt::PNG;
  if (type == "image/gif") return TagLib::MP4::CoverArt::GIF;
  if (type == "image/bmp") return TagLib::MP4::CoverArt::BMP;
  return TagLib::MP4::CoverArt::Unknown;
}

// "2/3" as the pair (2, 3), "2" as (2, 0); none when the disc is no number.
std::optional<std::pair<int, int>> DiscPair(const std::string& disc) {
  // The part before the slash decides alone whether there is a pair at all; a negative number
  // counts as none.
  const auto number = tags::IntegerValue(tags::TrimBlank(tags::BeforeFirst(disc, '/')));
  if (!number || *number < 0) return std::nullopt;
  const std::size_t slash = disc.find('/');
  // A slash at the very end is fine: for "2/" slash is 1, substr(2) is an empty view, and no
  // out-of-range exception arises.
  const auto total =
      slash == std::string::npos
          ? std::nullopt
          : tags::IntegerValue(tags::TrimBlank(std::string_view(disc).substr(slash + 1)));
  // A missing, unreadable or negative total becomes 0 and does not cost the disc number.
  return std::pair<int, int>(*number, total && *total >= 0 ? *total : 0);
}

// setItem replaces a whole item, so the carried cover takes the place of the full list of covers
// in the output.
bool EditMp4(tags::FdStream& stream, const CarriedTags& carried) {
  TagLib::MP4::File file(&stream, false);
  TagLib::MP4::Tag* tag = file.isValid() ? file.tag() : nullptr;
  if (tag == nullptr) return false;
  if (const auto& cover = carried.cover) {
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(Mp4Format(*cover), Bytes(cover->data)));
    tag->setItem("covr", covers);
  }
  if (!carried.albumArtist.empty()) {
    tag->setItem("aART", TagLib::StringList(tags::FromUtf8(carried.albumArtist)));
  }
  // The disc item holds two integers, so a disc text that is no number is left out here, though
  // the other formats store it as text.
  if (const auto disc = DiscPair(carried.discNumber)) {
    tag->setItem("disk", TagLib::MP4::Item(disc->first, disc->second));
  }
  if (!carried.composer.empty()) {
    tag->setItem("\251wrt", TagLib::StringList(tags::FromUtf8(carried.composer)));
  }
  return file.save();
}

// The counts are checked before TagLib::ASF::File is constructed, because its constructor already
// parses the stream.
bool EditAsf(tags::FdStream& stream, const CarriedTags& carried) {
  if (!tags::AsfCountsFit(stream)) return false;
  TagLib::ASF::File file(&stream, false);
  TagLib::ASF::Tag* tag = file.isValid() ? file.tag() : nullptr;
  if (tag == nullptr) return false;
  if (const auto& cover = carried.cover) {
    TagLib::ASF::Picture picture;
    picture.setMimeType(tags::FromUtf8(cover->mimeType));
    picture.setDescription(tags::FromUtf8(cover->description));
    picture.setType(
        static_cast<TagLib::ASF::Picture::Type>(tags::ValidPictureType(cover->pictureType)));
    picture.setPicture(Bytes(cover->data));
    // setAttribute drops all earlier attributes of this name, so one picture remains.
    tag->setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
  }
  const std::pair<const char*, const std::string*> texts[] = {
      {"WM/AlbumArtist", &carried.albumArtist},
      {"WM/PartOfSet", &carried.discNumber},
      {"WM/Composer", &carried.composer}};
  for (const auto& [name, text] : texts) {
    if (!text->empty()) tag->setAttribute(name, TagLib::ASF::Attribute(tags::FromUtf8(*text)));
  }
  return file.save();
}

// The editor for an output type; nullptr for a type that takes none.
Editor EditorFor(const std::string& ext) {
  // Extensions are compared exactly, so they must come in lower case and with their dot.
  if (ext == ".mp3" || ext == ".mp2") return EditId3v2;
  if (ext == ".ogg") return EditOgg<TagLib::Ogg::Vorbis::File>;
  if (ext == ".opus") return EditOgg<TagLib::Ogg::Opus::File>;
  if (ext == ".flac") return EditFlac;
  if (ext == ".mp4" || ext == ".m4a" || ext == ".m4b") return EditMp4;
  if (ext == ".wma") return EditAsf;
  return nullptr;
}

}  // namespace

// The order of the checks sets the result: .wav and .aac succeed untouched, an unknown extension
// fails even with nothing to carry, and an empty set succeeds without opening the file. An
// exception from any step becomes false.
bool WriteCarriedTags(const std::string& outputPath, const CarriedTags& carried) try {
  const std::string ext = tags::LowerExtension(outputPath);
  if (ext == ".wav" || ext == ".aac") return true;
  const Editor edit = EditorFor(ext);
  if (edit == nullptr) return false;
  if (carried.empty()) return true;
  return tags::EditCopyOf(
      outputPath, [&carried, edit](tags::FdStream& stream) { return edit(stream, carried); });
} catch (const std::exception&) {
  return false;
}

}  // namespace sonvia
