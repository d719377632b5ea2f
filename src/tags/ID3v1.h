#pragma once
// Reader of the 128-byte ID3v1 / ID3v1.1 tag at the end of a file.

#include <cstdint>
#include <string>

namespace sonvia {

class TID3v1 {
 public:
  // True when the last 128 bytes could be read, tag or not; false for a missing, unreadable
  // or shorter file. Every result is reset first.
  bool ReadFromFile(const std::string& fileName);

  bool TagFound() const { return r_.tagFound; }
  // 1 for ID3v1.0, 2 for ID3v1.1 (track number in the comment field).
  std::uint8_t Version() const { return r_.version; }
  // Texts as UTF-8, converted from the tag's Windows-1252 bytes.
  const std::string& Title() const { return r_.title; }
  const std::string& Artist() const { return r_.artist; }
  const std::string& Album() const { return r_.album; }
  const std::string& Year() const { return r_.year; }
  const std::string& Comment() const { return r_.comment; }
  std::uint8_t Track() const { return r_.track; }
  std::uint8_t GenreCode() const { return r_.genreCode; }
  // Name of GenreCode, empty for codes from 148 on.
  std::string Genre() const;

 private:
  struct Results {
    bool tagFound = false;
    std::uint8_t version = 1;
    std::string title;
    std::string artist;
    std::string album;
    std::string year;
    std::string comment;
    std::uint8_t track = 0;
    std::uint8_t genreCode = 255;
  };
  Results r_;
};

}  // namespace sonvia
