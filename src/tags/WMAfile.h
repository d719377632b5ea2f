#pragma once
// Reader of the ASF header of a Windows Media Audio file: audio properties and tags.

#include <cstdint>
#include <string>

namespace sonvia {

class TWMAfile {
 public:
  // False when the file cannot be opened or a read inside the header fails; true otherwise,
  // ASF or not, plausible or not. Every result is reset first.
  bool ReadFromFile(const std::string& fileName);

  bool AudioValid() const { return r_.audioValid; }
  std::int64_t FileSize() const { return r_.fileSize; }
  std::uint8_t Channels() const { return r_.channels; }
  std::int32_t SampleRate() const { return r_.sampleRate; }
  double Duration() const { return r_.duration; }
  std::int32_t BitRate() const { return r_.bitRate; }
  // Texts as UTF-16, as stored in the file, trimmed.
  const std::u16string& Title() const { return r_.title; }
  const std::u16string& Artist() const { return r_.artist; }
  const std::u16string& Album() const { return r_.album; }
  // WM/Track; where that gives no number, WM/TrackNumber (its number before a "/").
  std::int32_t Track() const { return r_.track; }
  const std::u16string& Year() const { return r_.year; }
  const std::u16string& Genre() const { return r_.genre; }
  const std::u16string& Comment() const { return r_.comment; }

 private:
  struct Results {
    bool audioValid = false;
    std::int64_t fileSize = 0;
    std::uint8_t channels = 0;
    std::int32_t sampleRate = 0;
    double duration = 0;
    std::int32_t bitRate = 0;
    std::u16string title;
    std::u16string artist;
    std::u16string album;
    std::int32_t track = 0;
    std::u16string year;
    std::u16string genre;
    std::u16string comment;
  };
  Results r_;
};

}  // namespace sonvia
