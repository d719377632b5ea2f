/*
 * Turns the settings that shape an output into sorted key=value lines and hashes them, so that
 * equal settings give the same fingerprint. MakeOutputShape gathers the values, with
 * EncoderOptionsRead picking the encoder's share through one reader per options struct;
 * FingerprintText writes them out and SettingsFingerprint hashes that text. Since the hash covers
 * the exact text, renaming a key or adding a line changes the fingerprint of the runs concerned,
 * and their outputs are made again.
 */
#include "MirrorFingerprint.h"

#include <xxhash.h>

#include <algorithm>

#include "AudioHash.h"
#include "OutputFormats.h"

namespace sonvia::convert {
namespace {

// Raised when the meaning of a value changes, so that every output is made anew.
constexpr const char* kScheme = "1";

using Options = std::vector<std::pair<std::string, std::string>>;

void Add(Options& options, const char* key, int value) {
  options.emplace_back(key, std::to_string(value));
}

// Lists only what the chosen mode uses, so that a control without effect cannot change the
// fingerprint. With mode 0 and cbrKbps 192 the lines hold kbps=192, and a new abrKbps or
// vbrQuality leaves them as they were.
Options Mp3Read(const Mp3Options& o) {
  Options options;
  Add(options, "mode", o.mode);
  if (o.mode == 0) Add(options, "kbps", o.cbrKbps);
  if (o.mode == 1) Add(options, "abr-kbps", o.abrKbps);
  if (o.mode == 2) {
    Add(options, "vbr-quality", o.vbrQuality);
    Add(options, "vbr-max-kbps", o.maxVbrKbps);
  }
  Add(options, "channels", o.channelIndex);
  Add(options, "quality", o.qualityIndex);
  return options;
}

Options OggRead(const OggOptions& o) {
  Options options;
  Add(options, "mode", o.mode);
  if (o.mode == 0) Add(options, "quality", o.quality);
  if (o.mode == 1) {
    Add(options, "min-kbps", o.minKbps);
    Add(options, "max-kbps", o.maxKbps);
  }
  if (o.mode == 2) Add(options, "kbps", o.cbrKbps);
  Add(options, "channels", o.channelIndex);
  return options;
}

// Mode 0 lists the quality and any other mode the bitrate; the container is listed in both cases.
Options AacRead(const AacOptions& o) {
  Options options;
  Add(options, "mode", o.mode);
  if (o.mode == 0) {
    Add(options, "quality", o.quality);
  } else {
    Add(options, "kbps", o.abrKbps);
  }
  Add(options, "container", o.outFormatIndex);
  return options;
}

Options WmaRead(const WmaOptions& o) {
  Options options;
  Add(options, "mode", o.mode);
  if (o.mode == 0) {
    Add(options, "kbps", o.cbrKbps);
  } else {
    Add(options, "quality", o.quality);
  }
  Add(options, "channels", o.channelIndex);
  return options;
}

Options FlacRead(const FlacOptions& o) {
  Options options;
  Add(options, "level", o.level);
  return options;
}

Options OpusRead(const OpusOptions& o) {
  Options options;
  Add(options, "mode", o.mode);
  Add(options, "kbps", o.kbps);
  return options;
}

// Backslash and line breaks escaped: every value stays on its own line.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // The backslash has to be escaped as well, or a line break and a typed backslash followed by n
    // would give the same text.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Options EncoderOptionsRead(OutputFormat format, const EncoderSettings& settings) {
  // Goes through MakeConversion to list the values of the finished option structs rather than the
  // raw settings. Only those structs are read here, so the other arguments stay empty.
  const Conversion c = MakeConversion(format, settings, {}, {}, {});
  switch (format) {
    case OutputFormat::Mp3:
    case OutputFormat::Mp2:
      return Mp3Read(c.mp3);
    case OutputFormat::Ogg:
      return OggRead(c.ogg);
    case OutputFormat::Aac:
      return AacRead(c.aac);
    case OutputFormat::Wma:
      return WmaRead(c.wma);
    case OutputFormat::Flac:
      return FlacRead(c.flac);
    case OutputFormat::Opus:
      return OpusRead(c.opus);
    case OutputFormat::Wav:
    case OutputFormat::Alac:
      // These two formats add no encoder lines.
      break;
  }
  return {};
}

OutputShape MakeOutputShape(OutputFormat format, const EncoderSettings& settings,
                            const NamingRules& naming, bool keepTree, bool carryOverTags,
                            const std::array<std::optional<std::string>, 6>& fixedTags) {
  const OutputFormatInfo& info = FormatInfo(format);
  return {std::string(info.cliName),
          ExtensionOf(info, settings),
          EncoderOptionsRead(format, settings),
          naming,
          keepTree,
          carryOverTags,
          fixedTags};
}

std::string FingerprintText(const OutputShape& shape) {
  Options lines = {{"scheme", kScheme},
                   {"format", shape.format},
                   {"extension", shape.extension},
                   {"naming", shape.naming.byMask ? "mask" : "source-name"},
                   {"keep-tree", shape.keepTree ? "1" : "0"},
                   {"carry-over", shape.carryOverTags ? "1" : "0"}};
  // With naming by source name, a changed mask leaves the text as it is.
  if (shape.naming.byMask) {
    lines.emplace_back("mask", shape.naming.mask);
    lines.emplace_back("mask-fallback", shape.naming.warnIfLessInfo ? "1" : "0");
  }
  for (const auto& [key, value] : shape.encoder)
    lines.emplace_back("encoder." + key, value);
  // A tag fixed to an empty text still gets its line, while an unset one gets none, so the two
  // differ. Numbers start at 1: the third cell is "tag.3".
  for (std::size_t i = 0; i < shape.fixedTags.size(); ++i) {
    if (shape.fixedTags[i]) lines.emplace_back("tag." + std::to_string(i + 1), *shape.fixedTags[i]);
  }
  // Sorting makes the text independent of the order in which the lines were added above.
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& [key, value] : lines)
    text += Escaped(key) + '=' + Escaped(value) + '\n';
  return text;
}

std::string SettingsFingerprint(const OutputShape& shape) {
  const std::string text = FingerprintText(shape);
  const XXH128_hash_t hash = XXH3_128bits(text.data(), text.size());
  return HashHex(hash.high64, hash.low64);
}

}  // namespace sonvia::convert
