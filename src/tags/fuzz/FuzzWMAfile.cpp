/*
 * Gives each fuzzer input to the WMA reader as a .wma file and checks its UTF-16 texts after
 * conversion to UTF-8.
 */
#include "FuzzInput.h"
#include "WMAfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sonvia::TWMAfile wma;
  wma.ReadFromFile(sonvia::fuzz::WriteInput(data, size, ".wma"));
  for (const std::u16string& text :
       {wma.Title(), wma.Artist(), wma.Album(), wma.Year(), wma.Genre(), wma.Comment()}) {
    sonvia::fuzz::CheckUtf8(text);
  }
  return 0;
}
