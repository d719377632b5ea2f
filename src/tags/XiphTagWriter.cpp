// Vorbis comments: Ogg Vorbis, Ogg Opus and FLAC outputs.
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>

#include "TagWriters.h"

namespace sonvia::tags {
namespace {

// Lays the tags over the comment's own (the encoder's ENCODER, a vendor text) and reports.
void SetComments(TagLib::Ogg::XiphComment& comment, const OutputTags& tags, TagReport& report) {
  // TagLib's setProperties removes every field that the new map lacks, so the present properties
  // have to be merged in first. It returns the entries it could not store, which Account needs for
  // the report.
  const TagLib::PropertyMap unsupported =
      comment.setProperties(Overlay(comment.properties(), tags));
  Account(tags, unsupported, report);
}

// The save runs while the arguments are evaluated, so Failed() already covers its reads and writes
// here. A stream error outranks TagLib's own result, which may be true even though the bytes never
// arrived.
WriteStatus Saved(bool saved, const FdStream& stream) {
  if (stream.Failed()) return WriteStatus::Failed;
  return saved ? WriteStatus::Written : WriteStatus::Unreadable;
}

template <typename OggFile>
WriteStatus WriteOggFile(OggFile& file, FdStream& stream, const OutputTags& tags,
                         TagReport& report) {
  TagLib::Ogg::XiphComment* comment = file.tag();
  if (comment == nullptr) return stream.Failed() ? WriteStatus::Failed : WriteStatus::Unreadable;
  SetComments(*comment, tags, report);
  if (!tags.pictures.empty()) {
    // New pictures replace the old ones as a set; with none given, those already in the file stay.
    comment->removeAllPictures();
    for (const CoverPicture& picture : tags.pictures)
      comment->addPicture(FlacPicture(picture).release());
  }
  // Counts what the comment now holds, so pictures it already had are included.
  report.pictures = static_cast<int>(comment->pictureList().size());
  return Saved(file.save(), stream);
}

// The first of the codecs that reads the file as its own.
template <typename OggFile, typename... Others>
WriteStatus WriteOgg(FdStream& stream, const OutputTags& tags, TagReport& report) {
  // The false skips reading the audio properties, which tagging does not need.
  OggFile file(&stream, false);
  if (file.isValid()) return WriteOggFile(file, stream, tags, report);
  // A failed read says nothing about the codec, so the next one is not tried.
  if (stream.Failed()) return WriteStatus::Failed;
  // Ends the recursion: WriteOgg without a codec would not compile.
  if constexpr (sizeof...(Others) > 0) {
    return WriteOgg<Others...>(stream, tags, report);
  } else {
    return WriteStatus::Unreadable;
  }
}

}  // namespace

WriteStatus WriteOggTags(FdStream& stream, const OutputTags& tags, TagReport& report) {
  return WriteOgg<TagLib::Ogg::Vorbis::File, TagLib::Ogg::Opus::File, TagLib::Ogg::FLAC::File>(
      stream, tags, report);
}

WriteStatus WriteFlacTags(FdStream& stream, const OutputTags& tags, TagReport& report) {
  TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isValid()) return stream.Failed() ? WriteStatus::Failed : WriteStatus::Unreadable;
  // The true creates a comment block when the file has none, so the pointer can be dereferenced.
  SetComments(*file.xiphComment(true), tags, report);
  if (!tags.pictures.empty()) {
    // FLAC keeps pictures in metadata blocks of their own, hence the calls on the file and not on
    // the comment.
    file.removePictures();
    for (const CoverPicture& picture : tags.pictures)
      file.addPicture(FlacPicture(picture).release());
  }
  report.pictures = static_cast<int>(file.pictureList().size());
  return Saved(file.save(), stream);
}

}  // namespace sonvia::tags
