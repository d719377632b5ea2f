// The tag pass on 1,000 short outputs of each format (written once by the conversion core, then
// copied): files per second with the six cells only, and with a library's whole set read from a
// FLAC source (sixteen texts, a front and a back cover of 120 and 40 KB) and written in.

#include <fcntl.h>
#include <taglib/flacfile.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "CarriedTags.h"
#include "Convert.h"
#include "EncoderSettings.h"
#include "TagPass.h"

namespace fs = std::filesystem;
namespace cv = sonvia::convert;

#include "../common/BenchShell.h"

namespace {

// Used both to make the copies and to work out the rates, so the two stay in step. Each format
// goes through two passes, each over this many files.
constexpr int kCopies = 1000;

// Writes the lowest byte first, as WAV wants it: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
// bytes must not exceed 4, the width of value.
void PutLe(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A tenth of a second of a stereo tone as a 16-bit WAV file.
void WriteTone(const fs::path& path) {
  // 4410 frames at 44100 per second are 0.1 s; at 4 bytes a frame (two channels of 16 bits) that
  // makes 17640 bytes of samples.
  constexpr std::uint32_t kRate = 44100, kFrames = 4410, kData = kFrames * 4;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 36 bytes of header plus 17640 make 17676, in a
  // file of 17684.
  PutLe(out, 36 + kData, 4);
  out.write("WAVEfmt ", 8);
  // The 16-byte fmt chunk, in the fixed order of the format: PCM, two channels, sample rate, bytes
  // per second, bytes per frame, bits per sample. Field widths must stay as they are, or the data
  // chunk is no longer found where it should be.
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);
  PutLe(out, 2, 2);
  PutLe(out, kRate, 4);
  PutLe(out, kRate * 4, 4);
  PutLe(out, 4, 2);
  PutLe(out, 16, 2);
  out.write("data", 4);
  PutLe(out, kData, 4);
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    // Signed first, then unsigned: turning a negative double straight into an unsigned type is
    // undefined, while -1 as int16_t becomes 0xFFFF, the bytes the file needs.
    const auto sample = static_cast<std::uint16_t>(
        static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / kRate)));
    // The same sample goes to the left and then the right channel.
    PutLe(out, sample, 2);
    PutLe(out, sample, 2);
  }
}

// TagLib reads a plain char string as Latin-1 unless told otherwise, which would garble the
// umlauts in these texts.
TagLib::String U(const char* text) {
  return TagLib::String(text, TagLib::String::UTF8);
}

// The FLAC fixture with a library's whole set and two covers.
bool WriteFullSource(const fs::path& path) {
  std::error_code error;
  // Without an overwrite option the copy fails if path already exists, and the function then
  // returns false.
  fs::copy_file(fs::path(SONVIA_TESTDATA_DIR) / "tags/real/flac-vorbiscomment.flac", path, error);
  if (error) return false;
  TagLib::FLAC::File file(path.c_str());
  TagLib::PropertyMap map;
  const std::pair<const char*, const char*> texts[] = {
      {"ARTIST", "Erste Künstlerin"},
      {"TITLE", "Grüße"},
      {"ALBUM", "Äpfel"},
      {"GENRE", "Rock"},
      {"DATE", "2024-05-17"},
      {"TRACKNUMBER", "3/12"},
      {"DISCNUMBER", "1/2"},
      {"ALBUMARTIST", "Die Künstler"},
      {"COMPOSER", "Jörg Bach"},
      {"COMMENT", "Ein Kommentar"},
      {"LYRICS", "Erste Zeile\nzweite Zeile"},
      {"REPLAYGAIN_TRACK_GAIN", "-6.50 dB"},
      {"REPLAYGAIN_ALBUM_GAIN", "-7.10 dB"},
      {"MUSICBRAINZ_TRACKID", "0d3b2b9b-5c3f-4d8a-9f0e-1a2b3c4d5e6f"},
      {"MUSICBRAINZ_ALBUMID", "1a2b3c4d-0000-4d8a-9f0e-1a2b3c4d5e6f"},
      {"ARTISTSORT", "Künstlerin, Erste"}};
  for (const auto& [key, value] : texts)
    map.insert(key, TagLib::StringList(U(value)));
  // Replaces the text fields the fixture brought along, so the set is the one listed above.
  file.setProperties(map);
  // Drops the fixture's own pictures, leaving exactly the two covers added below.
  file.removePictures();
  for (const auto& [type, size] : {std::pair{TagLib::FLAC::Picture::FrontCover, 120 * 1024},
                                   std::pair{TagLib::FLAC::Picture::BackCover, 40 * 1024}}) {
    // addPicture takes ownership, so the picture must not be deleted here.
    auto* picture = new TagLib::FLAC::Picture();
    picture->setType(type);
    picture->setMimeType("image/jpeg");
    // Filler of the wanted size (120 * 1024 = 122880 bytes for the front) that merely begins with
    // the JPEG start marker; it cannot be decoded as an image.
    TagLib::ByteVector data(static_cast<unsigned int>(size), 'j');
    data[0] = '\xFF';
    data[1] = '\xD8';
    picture->setData(data);
    file.addPicture(picture);
  }
  return file.save();
}

// Ties what the conversion needs (format and extension) to the container the tag pass is told to
// write; MP3 and MP2 share ID3v2.
struct Format {
  const char* name;
  cv::OutputFormat format;
  const char* extension;
  sonvia::TagContainer container;
};

// Tags the outputs one after another and returns the wall seconds for all of them. The files are
// changed in place, so each call needs fresh copies.
double PassSeconds(const std::vector<fs::path>& outputs, const Format& f, const fs::path& source,
                   bool full) {
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& output : outputs) {
    sonvia::TagPassRequest request;
    request.output = output.string();
    request.container = f.container;
    request.cells = {"Erste Künstlerin", "Grüße", "Äpfel", "Rock", "2024", "3"};
    request.carryOver = full;
    // The length of the tone from WriteTone: 4410 frames at 44100 Hz.
    request.lengthMs = 100;
    if (full) {
      // Opened and read again for every output, so the whole-set time includes reading the source
      // and not just writing the tags.
      const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
      request.source = sonvia::ReadCarriedTags(fd, source.string());
      ::close(fd);
    }
    const sonvia::TagPassResult result = sonvia::CarryTags(request);
    // One failure ends the program, so a rate is printed only when every copy was tagged.
    if (!result.ok) {
      std::fprintf(stderr, "%s: %s\n", output.c_str(), result.reason.c_str());
      std::exit(1);
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<fs::path> Copies(const fs::path& made, const fs::path& dir, const char* extension) {
  std::vector<fs::path> copies;
  for (int i = 0; i < kCopies; ++i) {
    copies.push_back(dir / ("copy-" + std::to_string(i) + extension));
    // Both passes of a format use the same names; overwriting puts the untouched output back over
    // the files the first pass has tagged.
    fs::copy_file(made, copies.back(), fs::copy_options::overwrite_existing);
  }
  return copies;
}

}  // namespace

int main() {
  // The build's own folder goes in front, so programs there are found before installed ones. PATH
  // may be unset, which counts as empty.
  const char* path = std::getenv("PATH");
  ::setenv("PATH", (std::string(SONVIA_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
  const sonvia::bench::BenchFolder dir;
  const fs::path tone = dir.Path() / "tone.wav";
  const fs::path full = dir.Path() / "full.flac";
  WriteTone(tone);
  if (!WriteFullSource(full)) {
    std::fprintf(stderr, "cannot make the tagged source\n");
    return 1;
  }
  // One settings object serves every format in the table below.
  cv::EncoderSettings settings;
  settings.cbMP3Bitrate = 11;
  settings.cbMP3Channels = 1;
  settings.JvxSlider2 = 40;
  settings.cbOGGChannels = 1;
  settings.JvxSlider4 = 100;
  settings.cbWMAConstantBitrate = 11;
  settings.cbWMAChannels = 1;
  settings.cbMP2ConstantBitrate = 9;
  settings.cbMP2Channels = 1;
  settings.cbAACOutFormat = 2;
  const Format formats[] = {
      {"mp3", cv::OutputFormat::Mp3, ".mp3", sonvia::TagContainer::Id3v2},
      {"mp2", cv::OutputFormat::Mp2, ".mp2", sonvia::TagContainer::Id3v2},
      {"ogg", cv::OutputFormat::Ogg, ".ogg", sonvia::TagContainer::Ogg},
      {"m4a", cv::OutputFormat::Aac, ".m4a", sonvia::TagContainer::Mp4},
      {"wma", cv::OutputFormat::Wma, ".wma", sonvia::TagContainer::Asf},
      {"wav", cv::OutputFormat::Wav, ".wav", sonvia::TagContainer::Riff},
  };
  std::printf("bench_tagpass: the tag pass on %d outputs of 0.1 s per format (files per second)\n",
              kCopies);
  std::printf("%-6s %12s %12s\n", "format", "six cells", "whole set");
  for (const Format& f : formats) {
    const fs::path made = dir.Path() / (std::string("made") + f.extension);
    // Converted once per format; both passes start from copies of this file. Its short texts
    // differ from the first four cells that PassSeconds writes.
    cv::Conversion c = cv::MakeConversion(f.format, settings, tone.string(), made.string(),
                                          {"A", "T", "L", "G", "2024", "3"});
    c.carryOverTags = false;
    cv::ConversionProgress progress;
    // made_ is the outcome of the conversion, made the path of its file.
    const cv::ConversionResult made_ = cv::Convert(c, progress, {});
    if (!made_.converted()) {
      std::fprintf(stderr, "%s: %s\n", f.name, made_.reason.c_str());
      return 1;
    }
    // Copies runs before PassSeconds starts its clock, so copying is not part of the measured
    // time.
    const double cells = PassSeconds(Copies(made, dir.Path(), f.extension), f, full, false);
    const double whole = PassSeconds(Copies(made, dir.Path(), f.extension), f, full, true);
    // Files over seconds: 1000 copies in 0.5 s print as 2000.
    std::printf("%-6s %12.0f %12.0f\n", f.name, kCopies / cells, kCopies / whole);
  }
  return 0;
}
