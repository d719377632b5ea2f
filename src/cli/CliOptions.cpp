/*
 * Turns the program's arguments into a CliOptions record with the help of a table of rules.
 * ParseCliOptions goes through the arguments once, finds the rule of each option, works out its
 * value and runs the rule's handler, which stores the value or returns an error text. Rules
 * between options are checked after the last argument, so the order of options does not matter to
 * them. Errors come back as a record whose action is Fail, not as exceptions.
 */
#include "CliOptions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <string_view>

#include "Naming.h"
#include "OptionNames.h"
#include "OutputFormats.h"

namespace sonvia::cli {
namespace {

using convert::OutputFormat;
using Error = std::optional<std::string>;
using Handler = std::function<Error(CliOptions&, const std::string&)>;

// One row of the option table. A shortName of 0 means there is none. The parser enforces
// takesValue before it calls the handler, so a handler of an option without a value gets an empty
// string and can ignore it.
struct OptionRule {
  std::string_view longName;
  char shortName;
  bool takesValue;
  Handler handle;
};

// Changes ASCII letters only, whatever the locale; the bytes of UTF-8 characters pass through as
// they are.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The index of text (any letter case) in names.
template <std::size_t N>
std::optional<int> IndexIn(const std::array<std::string_view, N>& names, const std::string& text) {
  // Only text is lowered, so the names in the array must be lower case already. "MP4" is found in
  // kContainers at index 1.
  const auto it = std::find(names.begin(), names.end(), Lower(text));
  if (it == names.end()) return std::nullopt;
  return static_cast<int>(it - names.begin());
}

// In these three arrays the position is what gets stored in the options, so reordering one changes
// the meaning of the stored numbers.
constexpr std::array<std::string_view, 4> kContainers = {"aac", "mp4", "m4a", "m4b"};
constexpr std::array<std::string_view, 3> kOpusModes = {"vbr", "cvbr", "cbr"};
constexpr std::array<std::string_view, 6> kTagFields = {"artist", "title", "album",
                                                        "genre",  "year",  "track"};

// Accepts the text only if the number fills it completely: "192" gives 192, while "192k", " 192",
// "+5", an empty text and a number too large for int give nothing. A minus sign is read, and left
// to the caller's range check.
std::optional<int> WholeNumber(const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Builds a handler for a whole number from min to max, both included. The handler keeps only the
// pointer to name, so that must outlive the table, as a string literal does.
Handler Number(std::optional<int> CliOptions::*field, const char* name, int min, int max) {
  return [=](CliOptions& o, const std::string& v) -> Error {
    const auto n = WholeNumber(v);
    if (!n || *n < min || *n > max) {
      return std::string(name) + " erwartet eine ganze Zahl von " + std::to_string(min) + " bis " +
             std::to_string(max) + ", nicht \"" + v + "\".";
    }
    o.*field = *n;
    return std::nullopt;
  };
}

// An option without a value that sets field to value.
template <typename Field, typename Value>
Handler Set(Field CliOptions::*field, Value value) {
  // The value is copied into the handler, which can run repeatedly; options that share a field
  // overwrite each other, and the last one given wins.
  return [=](CliOptions& o, const std::string&) -> Error {
    o.*field = value;
    return std::nullopt;
  };
}

Handler Text(std::optional<std::string> CliOptions::*field) {
  return [=](CliOptions& o, const std::string& v) -> Error {
    // Stored unchanged, even when empty; CheckCombinations refuses an empty folder later.
    o.*field = v;
    return std::nullopt;
  };
}

Error SetFormat(CliOptions& o, const std::string& v) {
  const convert::OutputFormatInfo* format = convert::FormatByCliName(v);
  if (format == nullptr) return "--format kennt " + FormatNamesText() + ", nicht \"" + v + "\".";
  o.format = format->id;
  return std::nullopt;
}

Error SetContainer(CliOptions& o, const std::string& v) {
  // Empties the field when the name is unknown, but that is never seen: the error makes the parser
  // return a fresh record.
  o.aacContainer = IndexIn(kContainers, v);
  if (!o.aacContainer) return "--aac-container kennt aac, mp4, m4a und m4b, nicht \"" + v + "\".";
  return std::nullopt;
}

Error SetOpusMode(CliOptions& o, const std::string& v) {
  o.opusMode = IndexIn(kOpusModes, v);
  if (!o.opusMode) return "--opus-mode kennt vbr, cvbr und cbr, nicht \"" + v + "\".";
  return std::nullopt;
}

Error SetExisting(CliOptions& o, const std::string& v) {
  static constexpr std::array<std::string_view, 4> kModes = {"replace", "skip", "number", "fail"};
  const auto index = IndexIn(kModes, v);
  if (!index) return "--existing kennt replace, skip, number und fail, nicht \"" + v + "\".";
  // The cast ties the order of kModes to the values of the enumeration: "skip" is index 1 and
  // becomes the enumerator of value 1. Change both together.
  o.existing = static_cast<convert::ExistingOutputs>(*index);
  return std::nullopt;
}

Error SetReplayGain(CliOptions& o, const std::string& v) {
  static constexpr std::array<std::string_view, 3> kModes = {"off", "track", "album"};
  const auto index = IndexIn(kModes, v);
  if (!index) return "--replaygain kennt off, track und album, nicht \"" + v + "\".";
  o.replayGain = convert::ReplayGainModeOf(*index);
  return std::nullopt;
}

Error AddTag(CliOptions& o, const std::string& v) {
  const std::size_t eq = v.find('=');
  // Splits at the first "=", so "title=a=b" sets title to "a=b", and "title=" gives an empty
  // value. Without "=" there is no field and the error below is returned.
  const auto field = eq == std::string::npos ? std::nullopt : IndexIn(kTagFields, v.substr(0, eq));
  if (!field) {
    return "--tag erwartet FELD=WERT mit FELD artist, title, album, genre, year oder track, "
           "nicht \"" +
           v + "\".";
  }
  // Repeated tags are all kept, in the order given, even for the same field.
  o.tags.emplace_back(*field, v.substr(eq + 1));
  return std::nullopt;
}

Error SetShard(CliOptions& o, const std::string& v) {
  o.shard = convert::ParseMirrorShard(v);
  if (!o.shard)
    return "--shard erwartet K/N mit 1 <= K <= N <= 10000 (etwa 2/8), nicht \"" + v + "\".";
  return std::nullopt;
}

// The single table of options, built on first use. It serves the parser and LongOptionNames, so a
// new row is enough to make an option known to both. Pairs such as delete-source and keep-source
// write the same field with opposite values, and so do skip-existing and existing, so the later
// argument decides. The limits for quality are wide here because the format may be given
// afterwards; CheckCombinations applies the range of the chosen format.
const std::vector<OptionRule>& Rules() {
  static const std::vector<OptionRule> rules = {
      {"help", 'h', false, Set(&CliOptions::action, CliOptions::Action::ShowHelp)},
      {"version", 'V', false, Set(&CliOptions::action, CliOptions::Action::ShowVersion)},
      {"settings", 0, true, Text(&CliOptions::settingsFile)},
      {"format", 'f', true, SetFormat},
      {"output", 'o', true, Text(&CliOptions::outDir)},
      {"beside-source", 0, false, Set(&CliOptions::outDir, std::string(kSourceFolderToken))},
      {"mask", 0, true, Text(&CliOptions::mask)},
      {"keep-names", 0, false, Set(&CliOptions::keepNames, true)},
      {"bitrate", 'b', true, Number(&CliOptions::bitrate, "--bitrate", 1, 10000)},
      {"quality", 'q', true, Number(&CliOptions::quality, "--quality", 0, 500)},
      {"aac-container", 0, true, SetContainer},
      {"flac-level", 0, true, Number(&CliOptions::flacLevel, "--flac-level", 0, 8)},
      {"opus-bitrate", 0, true, Number(&CliOptions::opusBitrate, "--opus-bitrate", 6, 256)},
      {"opus-mode", 0, true, SetOpusMode},
      {"jobs", 'j', true, Number(&CliOptions::jobs, "--jobs", 0, 64)},
      {"delete-source", 0, false, Set(&CliOptions::deleteSource, true)},
      {"keep-source", 0, false, Set(&CliOptions::deleteSource, false)},
      {"skip-existing", 0, false,
       Set(&CliOptions::existing, std::optional(convert::ExistingOutputs::Skip))},
      {"existing", 0, true, SetExisting},
      {"dry-run", 0, false, Set(&CliOptions::dryRun, true)},
      {"tag", 0, true, AddTag},
      {"carry-over", 0, false, Set(&CliOptions::carryOver, true)},
      {"no-carry-over", 0, false, Set(&CliOptions::carryOver, false)},
      {"keep-tree", 0, false, Set(&CliOptions::keepTree, true)},
      {"no-keep-tree", 0, false, Set(&CliOptions::keepTree, false)},
      {"replaygain", 0, true, SetReplayGain},
      {"from-list", 0, true, Text(&CliOptions::fromList)},
      {"null", '0', false, Set(&CliOptions::nullSeparated, true)},
      {"quiet", 0, false, Set(&CliOptions::quiet, true)},
      {"json", 0, false, Set(&CliOptions::json, true)},
      {"mirror", 0, true, Text(&CliOptions::mirror)},
      {"prune", 0, false, Set(&CliOptions::prune, true)},
      {"copy-same-format", 0, false, Set(&CliOptions::copySameFormat, true)},
      {"no-folder-images", 0, false, Set(&CliOptions::folderImages, false)},
      {"shard", 0, true, SetShard},
  };
  return rules;
}

// The rule a long option names in full or shortened; else what is wrong.
const OptionRule* FindLong(std::string_view given, std::string* error) {
  // The match yields the full name, so the comparison below can be exact even for a shortened
  // option. If no rule has that name, the match's error text is handed out.
  const LongOptionMatch match = MatchLongOption(given, LongOptionNames());
  for (const OptionRule& rule : Rules()) {
    if (rule.longName == match.name) return &rule;
  }
  *error = match.error;
  return nullptr;
}

const OptionRule* FindShort(char name) {
  for (const OptionRule& rule : Rules()) {
    // Rows without a short name hold 0 and must not match.
    if (rule.shortName != 0 && rule.shortName == name) return &rule;
  }
  return nullptr;
}

// Starts from a new record, so nothing read before the error reaches the caller.
CliOptions Failed(std::string error) {
  CliOptions failed;
  failed.action = CliOptions::Action::Fail;
  failed.error = std::move(error);
  return failed;
}

// What --mirror does not go with: it takes the library and the mirror alone, keeps the tree,
// and decides itself what happens to what stands in the mirror.
Error CheckMirror(const CliOptions& o, bool output) {
  if (o.mirror->empty()) return "--mirror braucht einen Ordner.";
  if (!o.inputs.empty() || o.fromList)
    return "--mirror nimmt keine weiteren Dateien oder Ordner; die Bibliothek ist der Ordner "
           "nach --mirror.";
  // Asks whether --output itself was given, because --beside-source fills outDir as well.
  if (!output) return "--mirror braucht den Spiegelordner mit --output.";
  // keepTree and deleteSource can be unset, and an unset value equals neither true nor false.
  // These two lines therefore object only to an explicit option.
  if (o.keepTree == false) return "--mirror bildet die Ordner immer nach: ohne --no-keep-tree.";
  if (o.deleteSource == true) return "--mirror und --delete-source schließen sich aus.";
  if (o.existing) return "--mirror entscheidet selbst über vorhandene Dateien: ohne --existing.";
  return std::nullopt;
}

// Rules between options, checked once all are read.
Error CheckCombinations(const CliOptions& o, bool besideSource, bool output) {
  // Both options write outDir, where the second hides the first, so the parser keeps a flag for
  // each.
  if (besideSource && output) return "--output und --beside-source schließen sich aus.";
  if (o.mask && o.keepNames) return "--mask und --keep-names schließen sich aus.";
  if (o.quiet && o.json) return "--quiet und --json schließen sich aus.";
  if (o.bitrate && o.quality) return "--bitrate und --quality schließen sich aus.";
  if (o.mask && o.mask->find('/') != std::string::npos)
    return "--mask darf kein \"/\" enthalten: Ausgabedateien entstehen nur im Ausgabeordner.";
  if (o.outDir && o.outDir->empty()) return "--output braucht einen Ordner.";
  // Without --format, the bitrate and quality checks below go by MP3.
  const OutputFormat format = o.format.value_or(OutputFormat::Mp3);
  const std::string name = Upper(convert::FormatInfo(format).cliName);
  if (o.bitrate && convert::FormatInfo(format).controls == nullptr)
    return name + " hat keine Bitrate (--bitrate).";
  if (o.quality) {
    const auto range = QualityRangeOf(format);
    if (!range) return name + " hat keine Qualitätsstufe (--quality).";
    if (*o.quality < range->minimum || *o.quality > range->maximum) {
      return "--quality geht für dieses Format von " + std::to_string(range->minimum) + " bis " +
             std::to_string(range->maximum) + ".";
    }
  }
  if (o.nullSeparated && !o.fromList) return "--null gilt für die Liste von --from-list.";
  // The checks above hold for a mirror run too; the ones below do not, as it takes no inputs and
  // may use the mirror options.
  if (o.mirror) return CheckMirror(o, output);
  if (o.prune || o.copySameFormat || !o.folderImages || o.shard) {
    // Names only the first of these options that was given, in this fixed order.
    const char* option = o.prune            ? "--prune"
                         : o.copySameFormat ? "--copy-same-format"
                         : !o.folderImages  ? "--no-folder-images"
                                            : "--shard";
    return std::string(option) + " gilt nur mit --mirror.";
  }
  if (o.inputs.empty() && !o.fromList) return "Keine Dateien oder Ordner angegeben.";
  return std::nullopt;
}

}  // namespace

std::vector<std::string> LongOptionNames() {
  std::vector<std::string> names;
  for (const OptionRule& rule : Rules())
    names.emplace_back(rule.longName);
  return names;
}

std::optional<QualityRange> QualityRangeOf(OutputFormat format) {
  const convert::FormatControls* controls = convert::FormatInfo(format).controls;
  // No range means that the format has no quality setting, which makes --quality an error for it.
  if (controls == nullptr || controls->quality == nullptr) return std::nullopt;
  return QualityRange{controls->qualityMinimum, controls->qualityMaximum};
}

std::string FormatNamesText() {
  std::string text;
  const auto formats = convert::OutputFormats();
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // Puts " und " before the last name and a comma before the others, as in "a, b und c"; the
    // first name gets no separator.
    if (i > 0) text += i + 1 == formats.size() ? " und " : ", ";
    text += formats[i].cliName;
  }
  return text;
}

// Options and inputs may be mixed in any order until "--". The first error ends the parsing.
CliOptions ParseCliOptions(const std::vector<std::string>& args) {
  CliOptions o;
  bool besideSource = false;
  bool output = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as an input, and so does everything after "--", which allows file names
    // that start with a dash. Empty arguments are dropped.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (!arg.empty()) o.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const bool isLong = arg[1] == '-';
    const std::size_t eq = isLong ? arg.find('=') : std::string::npos;
    // For "--format=mp3" the "=" is at index 8, so the name is the 6 characters from index 2,
    // "format". A short option's name is its one letter.
    const std::string name =
        isLong ? arg.substr(2, eq == std::string::npos ? eq : eq - 2) : arg.substr(1, 1);
    // This text serves unknown short options; for long ones FindLong replaces it.
    std::string unknown = UnknownOptionText(arg.substr(0, 2), {});
    const OptionRule* rule = isLong ? FindLong(name, &unknown) : FindShort(arg[1]);
    if (!rule) return Failed(unknown);
    // Messages show the full long name, even if the option was given short or shortened.
    const std::string shown = "--" + std::string(rule->longName);
    std::string value;
    if (rule->takesValue) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (!isLong && arg.size() > 2) {
        // The rest of a short option is its value: "-b192" means 192.
        value = arg.substr(2);
      } else if (i + 1 < args.size()) {
        // Takes the next argument whatever it looks like, even one starting with a dash, and moves
        // i on so that it is not read again as an option or input.
        value = args[++i];
      } else {
        return Failed(shown + " braucht einen Wert.");
      }
    } else if (eq != std::string::npos || (!isLong && arg.size() > 2)) {
      return Failed(shown + " nimmt keinen Wert.");
    }
    besideSource = besideSource || rule->longName == "beside-source";
    output = output || rule->longName == "output";
    if (auto error = rule->handle(o, value)) return Failed(*error);
    // Help and version end the parsing at once, so later arguments and the checks between options
    // cannot turn them into an error; a mistake before them still does.
    if (o.action != CliOptions::Action::Run) return o;
  }
  if (auto error = CheckCombinations(o, besideSource, output)) return Failed(*error);
  return o;
}

}  // namespace sonvia::cli
