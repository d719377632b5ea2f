// The first byte of an input picks the file type, the rest is the file; it is read for its tag
// cells and its carried tags (the whole property map and every picture), which the tag pass then
// writes into a copy of one of the outputs in $SONVIA_FUZZ_OUTPUTS (made by scripts/fuzz.sh).

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "CarriedTags.h"
#include "FuzzInput.h"
#include "SourceTagCells.h"
#include "TagPass.h"

namespace {

// An output file held in memory, so that each run can write into a fresh copy.
struct Template {
  const char* name;
  sonvia::TagContainer container;
  std::vector<std::uint8_t> bytes;
};

// The outputs the tag pass writes into; empty when none were made.
std::vector<Template>& Outputs() {
  // Loaded once, on the first call. A file that is missing or empty yields no bytes and is left
  // out, so the list can be shorter than kinds.
  static std::vector<Template> outputs = [] {
    std::vector<Template> found;
    const char* dir = std::getenv("SONVIA_FUZZ_OUTPUTS");
    if (dir == nullptr) return found;
    const std::pair<const char*, sonvia::TagContainer> kinds[] = {
        {"out.mp3", sonvia::TagContainer::Id3v2}, {"out.ogg", sonvia::TagContainer::Ogg},
        {"out.opus", sonvia::TagContainer::Ogg},  {"out.flac", sonvia::TagContainer::Flac},
        {"out.m4a", sonvia::TagContainer::Mp4},   {"out.wma", sonvia::TagContainer::Asf},
        {"out.wav", sonvia::TagContainer::Riff}};
    for (const auto& [name, container] : kinds) {
      std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
      if (!bytes.empty()) found.push_back({name, container, std::move(bytes)});
    }
    return found;
  }();
  return outputs;
}

// Traps when the carried tags break a limit the tag pass relies on. The byte total adds up values
// and picture data; keys, descriptions and MIME types are not counted. A key without values is an
// error too.
void CheckCarried(const sonvia::CarriedTags& carried) {
  std::size_t bytes = 0;
  for (const auto& [key, values] : carried.properties) {
    sonvia::fuzz::CheckUtf8(key);
    for (const std::string& value : values) {
      sonvia::fuzz::CheckUtf8(value);
      bytes += value.size();
    }
    if (values.empty() || values.size() > sonvia::kMaxValuesPerKey) __builtin_trap();
  }
  for (const sonvia::CoverPicture& picture : carried.pictures) {
    sonvia::fuzz::CheckUtf8(picture.description);
    sonvia::fuzz::CheckUtf8(picture.mimeType);
    if (picture.data.size() > sonvia::kMaxPictureBytes) __builtin_trap();
    bytes += picture.data.size();
  }
  if (carried.properties.size() > sonvia::kMaxCarriedKeys ||
      carried.pictures.size() > sonvia::kMaxCarriedPictures || bytes > sonvia::kMaxCarriedBytes) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keeps FFmpeg's complaints about broken input out of the fuzzer's output.
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Stored seeds depend on this order, and BadSourcesTest repeats it in kTypes. A first byte of 15
  // gives 15 % 13 = 2, an .m4a file.
  static const std::array<std::string, 13> kExtensions = {".flac", ".mp4", ".m4a", ".aac", ".wav",
                                                          ".aiff", ".mp1", ".mp2", ".mpc", ".ape",
                                                          ".mp3",  ".ogg", ".wma"};
  // Without a type byte there is nothing to pick, and size - 1 would wrap around.
  if (size == 0) return 0;
  const std::string path =
      sonvia::fuzz::WriteInput(data + 1, size - 1, kExtensions[data[0] % kExtensions.size()]);
  if (const auto cells = sonvia::ReadSourceTagCells(path)) {
    for (const std::string& cell : *cells)
      sonvia::fuzz::CheckUtf8(cell);
  }
  sonvia::CarriedTags carried = sonvia::ReadCarriedTags(path);
  CheckCarried(carried);
  if (carried.empty() || Outputs().empty()) return 0;
  // Choosing by size keeps a run reproducible from its input alone: with all seven outputs, an
  // input of 10 bytes gives index 3, out.flac.
  const Template& output = Outputs()[size % Outputs().size()];
  sonvia::TagPassRequest request;
  // The extension becomes, for example, ".out.mp3", so the copy never lands on the source's own
  // ".mp3" scratch file.
  request.output = sonvia::fuzz::WriteInput(output.bytes.data(), output.bytes.size(),
                                            std::string(".") + output.name);
  request.container = output.container;
  // The cells have to be taken before carried is moved into the request below.
  request.cells = {carried.First("ARTIST"), carried.First("TITLE"), carried.First("ALBUM"),
                   carried.First("GENRE"),  carried.First("DATE"),  carried.First("TRACKNUMBER")};
  request.source = std::move(carried);
  request.lengthMs = 1000;
  const sonvia::TagPassResult result = sonvia::CarryTags(request);
  // The pass may refuse a file, but it has to say why.
  if (!result.ok && result.reason.empty()) __builtin_trap();
  return 0;
}
