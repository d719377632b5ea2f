/*
 * Gives each fuzzer input to the Ogg Vorbis reader as an .ogg file and checks its texts, the
 * vendor included, for valid UTF-8.
 */
#include "FuzzInput.h"
#include "OggVorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sonvia::TOggVorbis ogg;
  ogg.ReadFromFile(sonvia::fuzz::WriteInput(data, size, ".ogg"));
  for (const std::string& text : {ogg.Title(), ogg.Artist(), ogg.Album(), ogg.Date(), ogg.Genre(),
                                  ogg.Comment(), ogg.Vendor()}) {
    sonvia::fuzz::CheckUtf8(text);
  }
  return 0;
}
