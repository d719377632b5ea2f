#include "CarriedTags.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <taglib/asffile.h>
#include <taglib/mp4file.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "CoverPictures.h"
#include "FdStream.h"
#include "FileExtension.h"
#include "TaglibSource.h"
#include "TextCodec.h"

namespace sonvia {
namespace {

constexpr std::string_view kItunesFreeForm = "----:com.apple.iTunes:";

// Tags about the source file rather than its music (its length, the program and settings that
// encoded it, its channel layout, iTunes' gapless and loudness data): an output has its own.
bool DescribesTheFile(const std::string& key) {
  static constexpr std::array<std::string_view, 14> kKeys = {"LENGTH",
                                                             "ENCODING",
                                                             "ENCODER",
                                                             "ENCODEDBY",
                                                             "ENCODERSETTINGS",
                                                             "ENCODINGTIME",
                                                             "ITUNSMPB",
                                                             "ITUNNORM",
                                                             "ITUNPGAP",
                                                             "COMMENT:ITUNSMPB",
                                                             "COMMENT:ITUNNORM",
                                                             "COMMENT:ITUNPGAP",
                                                             "COMMENT:ITUNES_CDDB_IDS",
                                                             "WAVEFORMATEXTENSIBLE_CHANNEL_MASK"};
  return std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end();
}

bool IsSafeKey(const std::string& key) {
  return !key.empty() && key.size() <= kMaxKeyLength &&
         std::all_of(key.begin(), key.end(),
                     [](char c) { return c >= ' ' && c <= '}' && c != '='; });
}

// A value as it is carried: valid UTF-8 without NULs (which ID3v2 takes for a separator).
std::string CarriedValue(const TagLib::String& value) {
  std::string text = tags::SanitizeUtf8(tags::Utf8(value));
  std::erase(text, '\0');
  return text;
}

// Takes what fits into kMaxCarriedBytes and the other limits.
class Collector {
 public:
  explicit Collector(CarriedTags& out) : out_(out) {}

  void AddKey(const std::string& rawKey, const TagLib::StringList& values) {
    const std::string key = tags::SanitizeUtf8(rawKey);
    if (DescribesTheFile(key)) return;
    if (!IsSafeKey(key) ||
        (!out_.properties.contains(key) && out_.properties.size() >= kMaxCarriedKeys)) {
      Refuse(key);
      return;
    }
    std::vector<std::string>& kept = out_.properties[key];
    for (const TagLib::String& value : values) {
      std::string text = CarriedValue(value);
      if (text.empty()) continue;
      if (kept.size() >= kMaxValuesPerKey || !Take(key.size() + text.size())) {
        Refuse(key);
        break;
      }
      kept.push_back(std::move(text));
    }
    if (kept.empty()) out_.properties.erase(key);
  }

  void AddPictures(std::vector<CoverPicture> pictures) {
    // The first front cover leads, the others keep their order.
    const auto front = std::find_if(pictures.begin(), pictures.end(),
                                    [](const CoverPicture& p) { return p.pictureType == 3; });
    if (front != pictures.end()) std::rotate(pictures.begin(), front, front + 1);
    for (CoverPicture& picture : pictures) {
      if (out_.pictures.size() >= kMaxCarriedPictures) break;
      const std::size_t size =
          picture.data.size() + picture.mimeType.size() + picture.description.size();
      if (Take(size)) out_.pictures.push_back(std::move(picture));
    }
  }

 private:
  bool Take(std::size_t bytes) {
    if (bytes > kMaxCarriedBytes - used_) return false;
    used_ += bytes;
    return true;
  }
  void Refuse(const std::string& key) {
    auto& refused = out_.refused;
    if (refused.size() < kMaxRefusedListed &&
        std::find(refused.begin(), refused.end(), key) == refused.end()) {
      refused.push_back(key);
    }
  }

  CarriedTags& out_;
  std::size_t used_ = 0;
};

// Texts TagLib 1.13 reads but leaves out of the property map: MP4 freeform atoms of iTunes
// ("----:com.apple.iTunes:REPLAYGAIN_TRACK_GAIN") and ASF attributes outside its list.
void AddUnmapped(TagLib::File& file, const TagLib::StringList& unsupported, Collector& collect) {
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file); mp4 != nullptr && mp4->tag()) {
    for (const TagLib::String& item : unsupported) {
      const std::string name = tags::Utf8(item);
      if (!name.starts_with(kItunesFreeForm) || !mp4->tag()->contains(item)) continue;
      collect.AddKey(
          tags::Utf8(
              TagLib::String(name.substr(kItunesFreeForm.size()), TagLib::String::UTF8).upper()),
          mp4->tag()->item(item).toStringList());
    }
  } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(&file); asf != nullptr && asf->tag()) {
    // Windows Media's own attributes and the content description's names (FFmpeg writes them
    // again as attributes) are no tags to carry.
    static constexpr std::array<const char*, 6> kOwn = {"title",       "author", "copyright",
                                                        "description", "rating", "comment"};
    for (const TagLib::String& item : unsupported) {
      const std::string name = tags::Utf8(item);
      if (name.starts_with("WM/") || !asf->tag()->contains(item) ||
          std::any_of(kOwn.begin(), kOwn.end(),
                      [&name](const char* own) { return strcasecmp(own, name.c_str()) == 0; })) {
        continue;
      }
      TagLib::StringList values;
      for (const TagLib::ASF::Attribute& a : asf->tag()->attribute(item)) {
        if (a.type() == TagLib::ASF::Attribute::UnicodeType) values.append(a.toString());
      }
      collect.AddKey(tags::Utf8(item.upper()), values);
    }
  }
}

}  // namespace

std::string CarriedTags::First(const std::string& key) const {
  const auto it = properties.find(key);
  return it == properties.end() || it->second.empty() ? std::string() : it->second.front();
}

CarriedTags ReadCarriedTags(int fd, const std::string& sourceName) try {
  // A descriptor of our own on the same open file: reads go by position, so the caller's
  // offset stays as it is.
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  UniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  tags::FdStream stream(std::move(own), sourceName, false);
  if (!stream.isOpen()) return {};
  const std::unique_ptr<TagLib::File> file =
      tags::OpenTaglibFile(tags::LowerExtension(sourceName), stream);
  if (file == nullptr) return {};
  CarriedTags carried;
  Collector collect(carried);
  const TagLib::PropertyMap properties = file->properties();
  for (const auto& [key, values] : properties)
    collect.AddKey(tags::Utf8(key), values);
  AddUnmapped(*file, properties.unsupportedData(), collect);
  collect.AddPictures(tags::PicturesIn(*file));
  return carried;
} catch (const std::exception&) {
  return {};
}

CarriedTags ReadCarriedTags(const std::string& sourcePath) {
  const UniqueFd fd = OpenRegularFile(sourcePath, O_RDONLY);
  return fd.Valid() ? ReadCarriedTags(fd.Get(), sourcePath) : CarriedTags{};
}

}  // namespace sonvia
