#pragma once
// What shapes an output, as one stable text and its hash: a mirror's output made with another
// fingerprint than the run's is made again.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Conversion.h"
#include "EncoderSettings.h"
#include "OutputNaming.h"

namespace sonvia::convert {

// Everything that shapes the outputs of a run, as plain values.
struct OutputShape {
  std::string format;     // the format's command-line name: "mp3", "ogg"...
  std::string extension;  // the outputs' extension: ".mp3", ".m4a"...
  // The encoder options the format reads, by name, with the values that reach the encoder.
  std::vector<std::pair<std::string, std::string>> encoder;
  NamingRules naming;
  bool keepTree = true;
  bool carryOverTags = true;
  std::array<std::optional<std::string>, 6> fixedTags;  // cells the run sets for every file
};

// The encoder options format reads from settings: its mode and what that mode uses (bitrates in
// kbit/s, qualities, channels), nothing of the other formats' controls.
std::vector<std::pair<std::string, std::string>> EncoderOptionsRead(
    OutputFormat format, const EncoderSettings& settings);

// The shape of a run in format with these settings: the format's name and extension from the
// format table, the options it reads, the naming and the rest as given.
OutputShape MakeOutputShape(OutputFormat format, const EncoderSettings& settings,
                            const NamingRules& naming, bool keepTree, bool carryOverTags,
                            const std::array<std::optional<std::string>, 6>& fixedTags);

// One "key=value" line per value, sorted by key, values escaped so that no value can run into
// another line. The mask counts only when outputs are named by it.
std::string FingerprintText(const OutputShape& shape);
// 32 hex digits: XXH3 128 of FingerprintText.
std::string SettingsFingerprint(const OutputShape& shape);

}  // namespace sonvia::convert
