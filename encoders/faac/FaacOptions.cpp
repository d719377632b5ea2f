/*
 * Parses the faac command line in one pass from left to right and stops at the first error.
 * Numbers are checked against their ranges as they are met, while a missing input or output is
 * noticed only after the loop.
 */
#include "FaacOptions.h"

#include <map>
#include <optional>

#include "Numbers.h"

namespace sonvia::enc {

namespace {

constexpr int kMinQuality = 10;
constexpr int kMaxQuality = 500;
constexpr int kMinKbps = 8;
// With 1024 samples in a frame this is 6144 * 2 * 48000 / 1024 = 576000 bit/s.
constexpr int kMaxKbps = 576;  // 6144 bits per channel and frame, two channels at 48 kHz

// The keys decide which arguments are tag options; the values must match the names Mp4Writer looks
// up, such as "date" for --year.
const std::map<std::string, std::string>& TagOptions() {
  static const std::map<std::string, std::string> options{
      {"--title", "title"}, {"--artist", "artist"}, {"--album", "album"},
      {"--genre", "genre"}, {"--year", "date"},     {"--track", "track"}};
  return options;
}

Status ApplyNumber(const std::string& option, const std::string& value, FaacOptions& o) {
  if (option == "-q") {
    const auto q = ParseInt(value, kMinQuality, kMaxQuality);
    if (!q) return Status::Fail("-q takes a quality from 10 to 500, not '" + value + "'");
    o.quality = *q;
    // OpenEncoder prefers a bitrate above 0, so an earlier -b has to be cleared for this quality
    // to count.
    o.bitrateKbps = 0;
  } else {
    // 0 stands for no bitrate at all (a list without a selection): the quality applies.
    const auto b = value == "0" ? std::optional<int>(0) : ParseInt(value, kMinKbps, kMaxKbps);
    // Only the exact text "0" gets past the range. "-q 200 -b 0" leaves quality 200 in force.
    if (!b) return Status::Fail("-b takes a bitrate from 8 to 576 kbit/s, not '" + value + "'");
    o.bitrateKbps = *b;
  }
  return Status::Ok();
}

}  // namespace

Result<FaacOptions> ParseFaacOptions(const std::vector<std::string>& args) {
  FaacOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      // This skips the checks for input and output, so both may be empty and the caller has to
      // look at help first.
      o.help = true;
      return o;
    }
    const bool takesValue = a == "-q" || a == "-b" || a == "-o" || TagOptions().count(a) > 0;
    if (takesValue) {
      if (i + 1 >= args.size()) return Status::Fail(a + " needs a value");
      // The next argument is taken whatever it looks like: "-o -q" sets the output to "-q".
      const std::string& value = args[++i];
      if (a == "-o") {
        o.output = value;
      } else if (a == "-q" || a == "-b") {
        Status s = ApplyNumber(a, value, o);
        if (!s.ok()) return s;
      } else if (!value.empty()) {
        // A repeated option adds a second entry, and the MP4 writer's lookup uses the first.
        o.tags.emplace_back(TagOptions().at(a), value);
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Status::Fail("unknown option " + a + " (see --help)");
    } else if (o.input.empty()) {
      // A lone "-" is too short for the option branch above and arrives here as the input.
      o.input = a;
    } else {
      return Status::Fail("more than one input given: " + a);
    }
  }
  if (o.input.empty()) return Status::Fail("no input given (\"-\" reads standard input)");
  if (o.output.empty()) return Status::Fail("no output given (-o PATH)");
  return o;
}

std::string FaacHelp() {
  return "Usage: faac [options] -o OUTPUT INPUT\n"
         "Encodes a PCM WAV stream (8-bit or 16-bit) to AAC. INPUT \"-\" reads standard input.\n"
         "The container follows OUTPUT's extension: .aac (ADTS, no tags), .mp4, .m4a, .m4b.\n"
         "  -q N          quality 10..500 (default 100, about 128 kbit/s for stereo)\n"
         "  -b N          average bitrate in kbit/s (8..576) instead of a quality; 0: none\n"
         "  --title T     --artist T  --album T  --genre T  --year T  --track T\n"
         "                tags (MP4 containers only; empty ones are left out)\n"
         "  -o PATH       the output file\n"
         "  --help        this text\n";
}

}  // namespace sonvia::enc
