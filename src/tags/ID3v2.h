#pragma once
// Reader of the ID3v2.2, 2.3 and 2.4 tag at the start of a file.

#include <cstdint>
#include <string>

namespace sonvia {

class TID3v2 {
 public:
  // True when the first 10 bytes could be read, tag or not; false for a missing, unreadable
  // or shorter file. Every result is reset first.
  bool ReadFromFile(const std::string& fileName);

  bool TagFound() const { return r_.tagFound; }
  // The tag's major version byte, whatever its value.
  std::uint8_t Version() const { return r_.version; }
  // Size of the whole tag with header (and footer); 0 when larger than the file.
  std::int32_t TagSize() const { return r_.tagSize; }
  // Texts as UTF-8, decoded by each frame's text encoding.
  const std::string& Title() const { return r_.title; }
  const std::string& Artist() const { return r_.artist; }
  const std::string& Album() const { return r_.album; }
  std::uint8_t Track() const { return r_.track; }
  const std::string& Year() const { return r_.year; }
  const std::string& Genre() const { return r_.genre; }
  const std::string& Comment() const { return r_.comment; }
  const std::string& Composer() const { return r_.composer; }
  const std::string& EncodedBy() const { return r_.encodedBy; }
  const std::string& Copyright() const { return r_.copyright; }
  const std::string& Language() const { return r_.language; }
  const std::string& UserUrl() const { return r_.userUrl; }

 private:
  struct Results {
    bool tagFound = false;
    std::uint8_t version = 0;
    std::int32_t tagSize = 0;
    std::string title;
    std::string artist;
    std::string album;
    std::uint8_t track = 0;
    std::string year;
    std::string genre;
    std::string comment;
    std::string composer;
    std::string encodedBy;
    std::string copyright;
    std::string language;
    std::string userUrl;
  };
  Results r_;
};

}  // namespace sonvia
