/*
 * Gives each fuzzer input to the ID3v1 reader as an .mp3 file and checks its texts for valid
 * UTF-8.
 */
#include "FuzzInput.h"
#include "ID3v1.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sonvia::TID3v1 tag;
  tag.ReadFromFile(sonvia::fuzz::WriteInput(data, size, ".mp3"));
  for (const std::string& text :
       {tag.Title(), tag.Artist(), tag.Album(), tag.Year(), tag.Comment(), tag.Genre()}) {
    sonvia::fuzz::CheckUtf8(text);
  }
  return 0;
}
