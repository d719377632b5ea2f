#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BatchTypes.h"
#include "Conversion.h"
#include "MirrorShard.h"

namespace sonvia::cli {

// What sonvia-convert's command line asks for. Unset values come from the settings file.
struct CliOptions {
  enum class Action { Run, ShowHelp, ShowVersion, Fail };
  Action action = Action::Run;
  std::string error;  // Fail: what is wrong

  std::vector<std::string> inputs;  // files and folders, as given
  std::optional<std::string> fromList;
  bool nullSeparated = false;  // -0: the list's paths end in NUL, not in a line break
  std::optional<std::string> settingsFile;

  std::optional<convert::OutputFormat> format;
  std::optional<std::string> outDir;  // a folder, or the token for --beside-source
  std::optional<std::string> mask;    // --mask; naming by mask
  bool keepNames = false;             // naming by the source's name
  std::optional<int> bitrate;
  std::optional<int> quality;
  std::optional<int> aacContainer;  // cbAACOutFormat
  std::optional<int> flacLevel;     // cbFLACLevel
  std::optional<int> opusBitrate;   // seOpusBitrate, kbit/s
  std::optional<int> opusMode;      // rgOpusMode
  std::optional<int> jobs;          // 0: as many as there are cores
  std::optional<bool> deleteSource;
  std::vector<std::pair<int, std::string>> tags;      // tag column (0 artist .. 5 track), text
  std::optional<bool> carryOver;                      // --carry-over, --no-carry-over
  std::optional<bool> keepTree;                       // --keep-tree, --no-keep-tree
  std::optional<convert::ExistingOutputs> existing;   // --existing, --skip-existing
  std::optional<convert::ReplayGainMode> replayGain;  // --replaygain
  bool dryRun = false;
  bool quiet = false;
  bool json = false;

  // --mirror LIBRARY: the output folder made the library's converted image.
  std::optional<std::string> mirror;
  bool prune = false;           // outputs of sources that are gone are removed
  bool copySameFormat = false;  // sources in the target format are copied, not encoded
  bool folderImages = true;     // --no-folder-images: folder pictures are not copied
  std::optional<convert::MirrorShard> shard;
};

// Reads the arguments (without the program's name). Options may stand before and after the
// files; "--" ends the options; a long option may be shortened to a beginning only it has.
[[nodiscard]] CliOptions ParseCliOptions(const std::vector<std::string>& args);

// Every long option's name, without its "--".
std::vector<std::string> LongOptionNames();

// The range of --quality for format (its control's scale); nothing for WAV.
struct QualityRange {
  int minimum;
  int maximum;
};
std::optional<QualityRange> QualityRangeOf(convert::OutputFormat format);

// The -f names of every output format: "mp3, wav, ... und mp2".
std::string FormatNamesText();

}  // namespace sonvia::cli
