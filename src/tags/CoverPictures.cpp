/*
 * Gathers the pictures of differently built tags into one list of CoverPicture. PicturesIn finds
 * the concrete type of the TagLib file and calls the reader for its tag format; the readers unpack
 * what is stored and pass it to Add, the one place that applies the size limit and fills in type
 * and MIME type. ValidPictureType and ImageTypeOf also serve the code that writes pictures, so
 * both directions follow the same rules.
 */
#include "CoverPictures.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>

#include "TaglibSource.h"

namespace sonvia::tags {
namespace {

using Pictures = std::vector<CoverPicture>;

// Empty pictures and those above kMaxPictureBytes are dropped without a report; one of exactly
// 16,777,216 bytes is still kept. The bytes are copied, so the result doesn't depend on the TagLib
// file staying open.
void Add(Pictures& out, const TagLib::ByteVector& data, const TagLib::String& mimeType,
         const TagLib::String& description, int type) {
  if (data.isEmpty() || data.size() > kMaxPictureBytes) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  CoverPicture picture{Utf8(mimeType), Utf8(description), ValidPictureType(type),
                       std::vector<std::uint8_t>(bytes, bytes + data.size())};
  // Only an empty MIME type is filled in from the signature; one that is present is kept even if
  // the bytes say otherwise.
  if (picture.mimeType.empty()) picture.mimeType = ImageTypeOf(picture.data);
  out.push_back(std::move(picture));
}

void FromId3v2(Pictures& out, const TagLib::ID3v2::Tag* tag) {
  if (tag == nullptr) return;
  for (const TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
    // frameList gives base class pointers, and a frame with the APIC id need not have been parsed
    // as a picture, hence the check of the cast.
    const auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (apic != nullptr) {
      Add(out, apic->picture(), apic->mimeType(), apic->description(),
          static_cast<int>(apic->type()));
    }
  }
}

// Serves both FLAC picture blocks and pictures inside Vorbis comments, as TagLib gives both as the
// same list. The pointers stay TagLib's.
void FromXiph(Pictures& out, const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
  for (const TagLib::FLAC::Picture* p : pictures)
    Add(out, p->data(), p->mimeType(), p->description(), p->type());
}

// APE items "Cover Art (Front)" and the like: a file name, a NUL, then the picture.
void FromApe(Pictures& out, const TagLib::APE::Tag* tag) {
  if (tag == nullptr) return;
  for (const auto& [key, item] : tag->itemListMap()) {
    // Upper case makes the comparisons below independent of how the item's name was written.
    const std::string name = Utf8(key.upper());
    if (item.type() != TagLib::APE::Item::Binary || !name.starts_with("COVER ART (")) continue;
    const TagLib::ByteVector value = item.binaryData();
    // With "a.jpg", a NUL and the image, nul is 5: bytes 0 to 4 become the description and the
    // picture starts at byte 6. Without a NUL the two can't be told apart and the item is skipped.
    const int nul = value.find(TagLib::ByteVector(1, '\0'));
    if (nul < 0) continue;
    // Names other than front and back count as 0, "other".
    const int type = name == "COVER ART (FRONT)" ? 3 : name == "COVER ART (BACK)" ? 4 : 0;
    Add(out, value.mid(static_cast<unsigned int>(nul) + 1), "",
        TagLib::String(value.mid(0, static_cast<unsigned int>(nul)), TagLib::String::UTF8), type);
  }
}

void FromMp4(Pictures& out, const TagLib::MP4::Tag* tag) {
  if (tag == nullptr || !tag->contains("covr")) return;
  for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList()) {
    // A format outside these four gives an empty MIME type, which makes Add look at the bytes.
    const char* type = art.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                       : art.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg"
                       : art.format() == TagLib::MP4::CoverArt::GIF  ? "image/gif"
                       : art.format() == TagLib::MP4::CoverArt::BMP  ? "image/bmp"
                                                                     : "";
    // A covr entry has no picture type or description, so every one counts as a front cover (3).
    Add(out, art.data(), type, "", 3);
  }
}

void FromAsf(Pictures& out, const TagLib::ASF::Tag* tag) {
  if (tag == nullptr || !tag->contains("WM/Picture")) return;
  for (const TagLib::ASF::Attribute& attribute : tag->attribute("WM/Picture")) {
    const TagLib::ASF::Picture p = attribute.toPicture();
    // An attribute that holds no readable picture gives an invalid one, which is passed over.
    if (p.isValid()) Add(out, p.picture(), p.mimeType(), p.description(), p.type());
  }
}

}  // namespace

// Pictures found in two tags of one file are both returned, without a search for duplicates. A
// file type that matches no branch gives an empty list.
std::vector<CoverPicture> PicturesIn(TagLib::File& file) {
  using namespace TagLib;
  Pictures out;
  if (auto* mpeg = dynamic_cast<MPEG::File*>(&file)) {
    // The order here is the order of the result: ID3v2 pictures come before those of the APE tag.
    if (mpeg->hasID3v2Tag()) FromId3v2(out, mpeg->ID3v2Tag());
    if (mpeg->hasAPETag()) FromApe(out, mpeg->APETag());
  } else if (auto* flac = dynamic_cast<FLAC::File*>(&file)) {
    FromXiph(out, flac->pictureList());
    // A FLAC file can hold pictures in its own blocks and in its comments; the blocks come first.
    if (flac->hasXiphComment()) FromXiph(out, flac->xiphComment()->pictureList());
  } else if (auto* xiph = dynamic_cast<Ogg::XiphComment*>(file.tag())) {
    // Ogg Vorbis, Opus, FLAC and Speex.
    FromXiph(out, xiph->pictureList());
  } else if (auto* wav = dynamic_cast<RIFF::WAV::File*>(&file)) {
    if (wav->hasID3v2Tag()) FromId3v2(out, wav->ID3v2Tag());
  } else if (auto* aiff = dynamic_cast<RIFF::AIFF::File*>(&file)) {
    if (aiff->hasID3v2Tag()) FromId3v2(out, aiff->tag());
  } else if (auto* mp4 = dynamic_cast<MP4::File*>(&file)) {
    FromMp4(out, mp4->tag());
  } else if (auto* asf = dynamic_cast<ASF::File*>(&file)) {
    FromAsf(out, asf->tag());
  } else if (auto* ape = dynamic_cast<APE::File*>(&file)) {
    if (ape->hasAPETag()) FromApe(out, ape->APETag());
  } else if (auto* mpc = dynamic_cast<MPC::File*>(&file)) {
    if (mpc->hasAPETag()) FromApe(out, mpc->APETag());
  }
  return out;
}

// Keeps the casts to TagLib's picture type enums within known values: 20 stays 20, while 21 and -1
// become 0.
int ValidPictureType(int type) {
  return type >= 0 && type <= 20 ? type : 0;
}

// Compares leading bytes only and decodes nothing, so a damaged image with an intact start still
// gets its type.
std::string ImageTypeOf(const std::vector<std::uint8_t>& data) {
  const auto startsWith = [&data](std::initializer_list<std::uint8_t> signature) {
    // The length is tested first, so data shorter than a signature, or empty, is never read past
    // its end.
    return data.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), data.begin());
  };
  if (startsWith({0xFF, 0xD8, 0xFF})) return "image/jpeg";
  if (startsWith({0x89, 'P', 'N', 'G'})) return "image/png";
  // The four bytes cover both GIF87a and GIF89a.
  if (startsWith({'G', 'I', 'F', '8'})) return "image/gif";
  if (startsWith({'B', 'M'})) return "image/bmp";
  return {};
}

}  // namespace sonvia::tags
