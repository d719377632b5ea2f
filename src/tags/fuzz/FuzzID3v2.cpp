/*
 * Gives each fuzzer input to the ID3v2 reader as an .mp3 file and checks the texts it returns, the
 * URL included, for valid UTF-8.
 */
#include "FuzzInput.h"
#include "ID3v2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sonvia::TID3v2 tag;
  tag.ReadFromFile(sonvia::fuzz::WriteInput(data, size, ".mp3"));
  for (const std::string& text :
       {tag.Title(), tag.Artist(), tag.Album(), tag.Year(), tag.Genre(), tag.Comment(),
        tag.Composer(), tag.EncodedBy(), tag.Copyright(), tag.Language(), tag.UserUrl()}) {
    sonvia::fuzz::CheckUtf8(text);
  }
  return 0;
}
