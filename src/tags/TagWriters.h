#pragma once
// The writers of the tag pass, one per kind of container, and what they share. Each works on
// the open output through TagLib (in place) and fills in the report.

#include <taglib/attachedpictureframe.h>
#include <taglib/flacpicture.h>
#include <taglib/tpropertymap.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "FdStream.h"
#include "TagMerge.h"
#include "TagReport.h"

namespace sonvia::tags {

enum class WriteStatus {
  Written,
  Unreadable,  // the output is no file of its container (or one TagLib cannot change)
  Failed,      // a read or write of the output failed (the stream knows why)
};

WriteStatus WriteId3v2Tags(FdStream& stream, const OutputTags& tags,
                           std::optional<std::int64_t> lengthMs, TagReport& report);
// Ogg Vorbis, Opus or FLAC, whichever the file holds.
WriteStatus WriteOggTags(FdStream& stream, const OutputTags& tags, TagReport& report);
WriteStatus WriteFlacTags(FdStream& stream, const OutputTags& tags, TagReport& report);
WriteStatus WriteMp4Tags(FdStream& stream, const OutputTags& tags, TagReport& report);
WriteStatus WriteAsfTags(FdStream& stream, const OutputTags& tags, TagReport& report);
WriteStatus WriteWavTags(FdStream& stream, const OutputTags& tags, TagReport& report);

// Shared by the writers.
TagLib::PropertyMap ToPropertyMap(const TagProperties& properties);
// The output's own properties with the set laid over them and the cleared keys removed.
TagLib::PropertyMap Overlay(const TagLib::PropertyMap& own, const OutputTags& tags);
// kept: the set's keys but those in unsupported; dropped: those, and the refused keys.
void Account(const OutputTags& tags, const TagLib::PropertyMap& unsupported, TagReport& report);
TagLib::ByteVector Bytes(const std::vector<std::uint8_t>& data);
// A FLAC picture block (FLAC files, METADATA_BLOCK_PICTURE); owned by the caller.
std::unique_ptr<TagLib::FLAC::Picture> FlacPicture(const CoverPicture& picture);
// An ID3v2 APIC frame of the picture.
std::unique_ptr<TagLib::ID3v2::AttachedPictureFrame> ApicFrame(const CoverPicture& picture);

}  // namespace sonvia::tags
