#pragma once
// Reader of an Ogg Vorbis file's identification and comment headers.

#include <cstdint>
#include <string>

namespace sonvia {

class TOggVorbis {
 public:
  // True when the 30 bytes at offset 28 could be read, Vorbis or not; false for a missing,
  // unreadable or shorter file. Every result is reset first.
  bool ReadFromFile(const std::string& fileName);

  bool VorbisFound() const { return r_.vorbisFound; }
  std::int64_t FileSize() const { return r_.fileSize; }
  std::uint8_t Channels() const { return r_.channels; }
  std::uint16_t SampleRate() const { return r_.sampleRate; }
  std::uint16_t NominalBitRate() const { return r_.nominalBitRate; }
  std::int32_t SampleCount() const { return r_.sampleCount; }
  // Texts as UTF-8.
  const std::string& Title() const { return r_.title; }
  const std::string& Artist() const { return r_.artist; }
  const std::string& Album() const { return r_.album; }
  std::uint8_t Track() const { return r_.track; }
  const std::string& Date() const { return r_.date; }
  const std::string& Genre() const { return r_.genre; }
  const std::string& Comment() const { return r_.comment; }
  const std::string& Vendor() const { return r_.vendor; }

 private:
  struct Results {
    bool vorbisFound = false;
    std::int64_t fileSize = 0;
    std::uint8_t channels = 0;
    std::uint16_t sampleRate = 0;
    std::uint16_t nominalBitRate = 0;
    std::int32_t sampleCount = 0;
    std::string title;
    std::string artist;
    std::string album;
    std::uint8_t track = 0;
    std::string date;
    std::string genre;
    std::string comment;
    std::string vendor;
  };
  Results r_;
};

}  // namespace sonvia
