/*
 * Turns an argument list into an Mp2Options, or into a failed Status whose message says what is
 * wrong. One pass from left to right sorts each argument into flag, tag option, short option with
 * a value, or file name, and the helpers write straight into the options being built. A repeated
 * -b therefore replaces the earlier one, while tag texts pile up in order. The file names are
 * checked only after the loop, because options may stand before, between or after them.
 */
#include "Mp2Options.h"

#include <map>

#include "Numbers.h"

namespace sonvia::enc {

namespace {

// Only a bound for parsing -b and -B, not a Layer II limit: "-b 1000" passes here and is moved to
// a valid bitrate later.
constexpr int kMaxKbps = 1000;

const std::map<std::string, std::string>& TagOptions() {
  static const std::map<std::string, std::string> options{{"--tt", "TIT2"}, {"--ta", "TPE1"},
                                                          {"--tl", "TALB"}, {"--tg", "TCON"},
                                                          {"--ty", "TYER"}, {"--tn", "TRCK"}};
  return options;
}

// Writes out only on success, so a refused value leaves the field as it was.
Status Number(const std::string& option, const std::string& value, int min, int max, int& out) {
  const auto n = ParseInt(value, min, max);
  if (!n) {
    return Status::Fail(option + " takes a number from " + std::to_string(min) + " to " +
                        std::to_string(max) + ", not '" + value + "'");
  }
  out = *n;
  return Status::Ok();
}

// One of the short options that take a value, either attached ("-b128") or as the next argument.
Status ApplyShort(char option, const std::string& value, Mp2Options& o) {
  const std::string name = std::string("-") + option;
  switch (option) {
    case 'b':  // 0 (a list without a selection) becomes the lowest valid bitrate
      return Number(name, value, 0, kMaxKbps, o.bitrateKbps);
    case 'B':
      return Number(name, value, 0, kMaxKbps, o.maxVbrKbps);
    case 'V':
      o.vbr = true;
      return Number(name, value, 1, 99, o.vbrQuality);
    case 'q':
      return Number(name, value, 0, 9, o.quality);
    // Reached only for letters that IsShortWithValue lets through; a letter added there needs its
    // own case here, or it is read as a channel mode.
    default:  // 'm'
      if (value != "m" && value != "s") {
        return Status::Fail("-m takes m (mono) or s (stereo), not '" + value + "'");
      }
      o.channelMode = value[0];
      return Status::Ok();
  }
}

// True for "-b" as well as "-b128"; the caller tells them apart by length. Only the second
// character counts, so "-bogus" is -b with the value "ogus" and fails as a number.
bool IsShortWithValue(const std::string& a) {
  return a.size() >= 2 && a[0] == '-' && std::string("bBVqm").find(a[1]) != std::string::npos;
}

Status Positional(const std::string& a, Mp2Options& o) {
  if (o.input.empty()) {
    o.input = a;
  } else if (o.output.empty()) {
    o.output = a;
  } else {
    return Status::Fail("too many file names: " + a);
  }
  return Status::Ok();
}

}  // namespace

Result<Mp2Options> ParseMp2Options(const std::vector<std::string>& args) {
  Mp2Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    Status s = Status::Ok();
    if (a == "--help" || a == "-h") {
      // Returns before the file names are checked, so the caller must look at help before it uses
      // input or output.
      o.help = true;
      return o;
    } else if (a == "-v") {
      o.vbr = true;
    } else if (a == "--ignore-tag-errors") {
      // lame's option; every tag text is written as it stands here, so no tag can be refused.
    } else if (TagOptions().count(a) > 0) {
      if (i + 1 >= args.size()) return Status::Fail(a + " needs a value");
      if (!args[i + 1].empty()) o.tags.emplace_back(TagOptions().at(a), args[i + 1]);
      // Skips the value even when it is empty and not stored. The value is taken whatever it looks
      // like, so "--tg -Rock" gives the text "-Rock".
      ++i;
    } else if (IsShortWithValue(a) && a.size() > 2) {
      s = ApplyShort(a[1], a.substr(2), o);
    } else if (a == "-m" && (i + 1 >= args.size() || args[i + 1].rfind('-', 0) == 0)) {
      // Must be tested before the general case below, which would take the next argument as the
      // letter. i stays put, so in "-m - x.mp2" the "-" is still read as the input.
      o.channelMode = 0;  // "-m" without a letter (no channel mode chosen): as the source
    } else if (IsShortWithValue(a)) {
      if (i + 1 >= args.size()) return Status::Fail(a + " needs a value");
      // Takes the next argument even if it starts with a dash, so "-b -1" is reported as out of
      // range and not as an unknown option.
      s = ApplyShort(a[1], args[++i], o);
    } else if (a.size() > 1 && a[0] == '-') {
      return Status::Fail("unknown option " + a + " (see --help)");
    } else {
      // A lone "-" also lands here, as the size check above lets it pass as a file name.
      s = Positional(a, o);
    }
    if (!s.ok()) return s;
  }
  if (o.input.empty()) return Status::Fail("no input given (\"-\" reads standard input)");
  if (o.output.empty()) return Status::Fail("no output file given");
  if (o.output == "-") return Status::Fail("the output must be a file");
  return o;
}

std::string Mp2Help() {
  return "Usage: sonvia-mp2 [options] INPUT OUTPUT\n"
         "Encodes a PCM WAV stream (8-bit or 16-bit) to MPEG-1/2 Layer II with an ID3v2.3 tag.\n"
         "INPUT \"-\" reads standard input.\n"
         "  -b N        constant bitrate in kbit/s (default 192; the nearest one the sample rate\n"
         "              and channel mode allow is used)\n"
         "  -v          variable bitrate\n"
         "  -V N        variable bitrate of quality N, 1 (smallest) to 99 (best), default 50\n"
         "  -B N        highest bitrate for -v (accepted; the Layer II VBR encoder has no limit)\n"
         "  -m m|s      mono (mixed down) or stereo output; default (also for -m without a\n"
         "              letter): mono for mono sources, else stereo\n"
         "  -q N        0..9, accepted for lame compatibility, no effect\n"
         "  --tt T      title      --ta T  artist   --tl T  album\n"
         "  --tg T      genre      --ty T  year     --tn T  track (empty ones are left out)\n"
         "  --ignore-tag-errors  accepted for lame compatibility, no effect\n"
         "  --help      this text\n";
}

}  // namespace sonvia::enc
