// WAV outputs: a RIFF LIST/INFO chunk and an ID3v2.4 chunk, appended behind the sound.
#include <taglib/id3v2tag.h>
#include <taglib/wavfile.h>

#include <limits>

#include "TagWriters.h"

namespace sonvia::tags {
namespace {

// A RIFF file ends at 4 GiB; larger outputs (both size fields at their largest) take no tags.
constexpr long kMaxTaggedWav = std::numeric_limits<std::uint32_t>::max() - 2 * kMaxCarriedBytes;

}  // namespace

WriteStatus WriteWavTags(FdStream& stream, const OutputTags& tags, TagReport& report) {
  // Our WAV writer writes no tags: with nothing to add the file stays as it is.
  if (tags.set.empty() && tags.pictures.empty()) {
    Account(tags, {}, report);
    return WriteStatus::Written;
  }
  if (stream.length() > kMaxTaggedWav) {
    OutputTags none;
    none.refused = tags.refused;
    for (const auto& [key, values] : tags.set)
      none.refused.push_back(key);
    Account(none, {}, report);
    return WriteStatus::Written;
  }
  TagLib::RIFF::WAV::File file(&stream, false);
  if (!file.isValid()) return stream.Failed() ? WriteStatus::Failed : WriteStatus::Unreadable;
  const TagLib::PropertyMap rest = file.setProperties(Overlay(file.properties(), tags));
  Account(tags, rest, report);
  TagLib::ID3v2::Tag* id3 = file.ID3v2Tag();
  if (!tags.pictures.empty()) {
    id3->removeFrames("APIC");
    for (const CoverPicture& picture : tags.pictures)
      id3->addFrame(ApicFrame(picture).release());
  }
  report.pictures = static_cast<int>(id3->frameList("APIC").size());
  const bool saved =
      file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripOthers, TagLib::ID3v2::v4);
  if (stream.Failed()) return WriteStatus::Failed;
  return saved ? WriteStatus::Written : WriteStatus::Unreadable;
}

}  // namespace sonvia::tags
