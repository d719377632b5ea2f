// MP3 and MP2 outputs: frames of the ID3v2 tag the encoder wrote (lame: ID3v2.3) added and
// replaced in place; TagLib renders them (TXXX for keys without a frame of their own, COMM,
// USLT, UFID, APIC), the other frames stay byte for byte.
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include <algorithm>
#include <array>

#include "Id3v2Frames.h"
#include "TagWriters.h"
#include "TaglibSource.h"

namespace sonvia::tags {
namespace {

using namespace TagLib;

// The frames a date may stand in, in either version.
const std::vector<std::string> kDateFrames = {"TYER", "TDAT", "TIME", "TRDA", "TDRC"};
// ID3v2.4 frames ID3v2.3 lacks, which TagLib leaves out of a 2.3 tag: written as TXXX there.
constexpr std::array<const char*, 5> kOnlyIn24 = {"TDRL", "TDTG", "TMOO", "TPRO", "TSST"};

struct Frames {
  ID3v2::Tag tag;  // in memory, rendered for the file's version
  std::vector<std::string> remove;
};

void AddText(ID3v2::Tag& tag, const char* id, const std::string& text) {
  auto frame = std::make_unique<ID3v2::TextIdentificationFrame>(ByteVector(id), String::Latin1);
  frame->setText(FromUtf8(text));
  tag.addFrame(frame.release());
}

// ID3v2.3 has no full date: TYER takes the year (four digits; readers refuse more), TDAT the
// day and month (DDMM), TIME hour and minute. A text that is no such date stands in TYER as the
// encoder would have written it.
void AddDate23(ID3v2::Tag& tag, const std::string& date) {
  const std::optional<DateParts> parts = SplitDate(date);
  if (!parts) {
    AddText(tag, "TYER", date);
    return;
  }
  AddText(tag, "TYER", parts->year);
  if (!parts->day.empty()) AddText(tag, "TDAT", parts->day + parts->month);
  if (!parts->minute.empty()) AddText(tag, "TIME", parts->hour + parts->minute);
}

// The frame TagLib writes a key in.
std::string FrameIdOf(const std::string& key) {
  const std::unique_ptr<ID3v2::Frame> frame(
      ID3v2::Frame::createTextualFrame(FromUtf8(key), StringList(String("1"))));
  const ByteVector id = frame ? frame->frameID() : ByteVector();
  return std::string(id.data(), id.size());
}

// TagLib names the TXXX frames of MusicBrainz Picard's keys in capitals; Picard and mutagen
// look for them as Picard spells them.
String PicardSpelling(const String& description) {
  static constexpr std::array<const char*, 12> kNames = {
      "MusicBrainz Album Id",         "MusicBrainz Artist Id",
      "MusicBrainz Album Artist Id",  "MusicBrainz Album Release Country",
      "MusicBrainz Album Status",     "MusicBrainz Album Type",
      "MusicBrainz Release Group Id", "MusicBrainz Release Track Id",
      "MusicBrainz Work Id",          "Acoustid Id",
      "Acoustid Fingerprint",         "MusicIP PUID"};
  for (const char* name : kNames) {
    if (String(name).upper() == description.upper()) return name;
  }
  return description;
}

// Text frames render as ISO-8859-1 where the text fits (TagLib takes UTF-16 in 2.3, UTF-8 in
// 2.4 where it does not); lyrics get the usual empty description.
void Tidy(const ID3v2::Tag& tag) {
  for (ID3v2::Frame* frame : tag.frameList()) {
    if (auto* user = dynamic_cast<ID3v2::UserTextIdentificationFrame*>(frame)) {
      user->setDescription(PicardSpelling(user->description()));
    }
    if (auto* text = dynamic_cast<ID3v2::TextIdentificationFrame*>(frame)) {
      text->setTextEncoding(String::Latin1);
    } else if (auto* comment = dynamic_cast<ID3v2::CommentsFrame*>(frame)) {
      comment->setTextEncoding(String::Latin1);
    } else if (auto* lyrics = dynamic_cast<ID3v2::UnsynchronizedLyricsFrame*>(frame)) {
      lyrics->setTextEncoding(String::Latin1);
      if (lyrics->description() == "LYRICS") lyrics->setDescription(String());
    } else if (auto* url = dynamic_cast<ID3v2::UserUrlLinkFrame*>(frame)) {
      url->setTextEncoding(String::Latin1);
    } else if (auto* picture = dynamic_cast<ID3v2::AttachedPictureFrame*>(frame)) {
      picture->setTextEncoding(String::Latin1);
    }
  }
}

StringList Values(const std::vector<std::string>& values) {
  StringList list;
  for (const std::string& value : values)
    list.append(FromUtf8(value));
  return list;
}

void Build(const OutputTags& tags, std::optional<std::int64_t> lengthMs, bool v24, Frames& out) {
  for (const std::string& key : tags.cleared) {
    if (key == "DATE") {
      out.remove.insert(out.remove.end(), kDateFrames.begin(), kDateFrames.end());
    } else if (const std::string id = FrameIdOf(key); !id.empty()) {
      out.remove.push_back(id);
    }
  }
  // What TagLib names itself, and what is written by hand for ID3v2.3.
  TagProperties named = tags.set;
  TagProperties own;
  if (named.contains("DATE")) {
    out.remove.insert(out.remove.end(), kDateFrames.begin(), kDateFrames.end());
  }
  for (auto it = named.begin(); it != named.end() && !v24;) {
    const std::string id = FrameIdOf(it->first);
    if (it->first == "DATE" ||
        std::find(kOnlyIn24.begin(), kOnlyIn24.end(), id) != kOnlyIn24.end()) {
      own.insert(*it);
      it = named.erase(it);
    } else {
      ++it;
    }
  }
  out.tag.setProperties(ToPropertyMap(named));
  for (const auto& [key, values] : own) {
    if (key == "DATE") {
      AddDate23(out.tag, values.front());
    } else {
      out.tag.addFrame(
          new ID3v2::UserTextIdentificationFrame(FromUtf8(key), Values(values), String::Latin1));
    }
  }
  for (const CoverPicture& picture : tags.pictures)
    out.tag.addFrame(ApicFrame(picture).release());
  if (lengthMs && *lengthMs >= 0) {
    AddText(out.tag, "TLEN", std::to_string(*lengthMs));
  } else if (lengthMs) {
    // A length that cannot be set right goes rather than stay wrong.
    out.remove.push_back("TLEN");
  }
  Tidy(out.tag);
}

}  // namespace

WriteStatus WriteId3v2Tags(FdStream& stream, const OutputTags& tags,
                           std::optional<std::int64_t> lengthMs, TagReport& report) {
  const std::optional<RawId3v2> raw = ReadRawId3v2(stream);
  if (!raw) return stream.Failed() ? WriteStatus::Failed : WriteStatus::Unreadable;
  const bool v24 = raw->present && raw->version == 4;
  Frames built;
  Build(tags, lengthMs, v24, built);
  const std::optional<std::vector<Id3v2Frame>> frames =
      FramesOfTag(built.tag.render(v24 ? ID3v2::v4 : ID3v2::v3));
  if (!frames) return WriteStatus::Unreadable;
  if (!PutId3v2Frames(stream, *raw, *frames, built.remove)) {
    return stream.Failed() ? WriteStatus::Failed : WriteStatus::Unreadable;
  }
  Account(tags, {}, report);
  report.pictures = static_cast<int>(tags.pictures.size());
  return WriteStatus::Written;
}

}  // namespace sonvia::tags
