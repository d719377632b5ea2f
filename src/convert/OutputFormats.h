#pragma once

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "Conversion.h"
#include "ConversionProgress.h"
#include "DecodeStream.h"
#include "EncoderSettings.h"
#include "OutputWriters.h"

namespace sonvia::convert {

// One extension a format's outputs may have, and what its container holds of tags.
struct FormatExtension {
  std::string_view text;  // ".mp3"
  TagContainer tags;
};

// The main window's conversion routine a format is written by; None: no routine of the design,
// only the batch writes it.
enum class Routine { Wav, Mp3, Wma, Ogg, Aac, None };

// The bitrate lists a format's settings read their kbit/s from; Kbps: the setting holds the
// kbit/s itself (a spin box).
enum class BitrateTable { General, Mp2, Kbps };

// The controls --bitrate and --quality set: the mode radio group with the item of each mode
// (-1: the mode stays as it is), the bitrate setting, and the quality control with its range
// (null: no quality to set). A bitrate held as kbit/s takes the range given last.
struct FormatControls {
  int EncoderSettings::*mode;
  int bitrateMode;
  int EncoderSettings::*bitrate;
  int qualityMode;
  int EncoderSettings::*quality;
  int qualityMinimum;
  int qualityMaximum;
  int bitrateMinimum = 0;
  int bitrateMaximum = 0;
};

using WriteFunction = Written (*)(const Conversion&, DecodeStream&, const std::string& path,
                                  ConversionProgress&, const std::stop_token&);
// Why a finished output cannot count as converted (German); empty when it holds all the sound.
using CheckFunction = std::string (*)(const Conversion&, const DecodeStream&,
                                      const std::string& path, const Written&);

// One output format: everything the window, the settings dialog, the command line, naming, the
// writers, the tag pass and the output check need to know of it.
struct OutputFormatInfo {
  OutputFormat id;
  int listIndex;              // item of the main window's format list
  std::string_view listText;  // its text there
  std::string_view cliName;   // sonvia-convert's -f name
  Routine routine;
  int settingsTab;  // the settings dialog's tab for it; -1: the tab shown last
  std::span<const FormatExtension> extensions;
  int EncoderSettings::*extensionChoice = nullptr;  // the setting that picks the extension
  BitrateTable bitrates = BitrateTable::General;
  // Puts the format's encoder options from the settings into a conversion.
  void (*configure)(const EncoderSettings&, Conversion&);
  WriteFunction write;
  int maxChannels = 0;       // more channels are mixed down to stereo; 0: every channel is kept
  bool lengthFrame = false;  // its encoder writes an ID3v2 length frame to be set to the truth
  bool wavFile = false;      // written by our own WAV writer: checked by its header, not demuxed
  // Written to an unnamed file (which no crash can leave behind) where the file system allows.
  bool unnamedOutput = false;
  // An output that cannot be created is an error that stops the window's batch, not a failure.
  bool uncreatableStopsBatch = false;
  // Loudness by the Opus rules: R128_TRACK_GAIN and R128_ALBUM_GAIN instead of ReplayGain's tags.
  bool r128Gains = false;
  const FormatControls* controls = nullptr;  // null: no bitrate or quality to set
  SampleDepth depth = SampleDepth::Cd;       // what the decode stream hands its writer
  bool fixedFormat = false;                  // a source that changes its format mid-stream fails
  CheckFunction check = nullptr;             // null: its demuxed length against the sound delivered
};

// Every output format, in the order of the main window's list.
std::span<const OutputFormatInfo> OutputFormats();
const OutputFormatInfo& FormatInfo(OutputFormat format);
// The format at item index of the format list; null for none.
const OutputFormatInfo* FormatAtIndex(int listIndex);
// The format of a -f name (any letter case); null for none.
const OutputFormatInfo* FormatByCliName(std::string_view name);

// The extension of the format's outputs under these settings (".mp3"); empty when the setting
// that picks it has no valid item.
std::string ExtensionOf(const OutputFormatInfo& format, const EncoderSettings& settings);
// What the tag pass writes into the format's outputs under these settings.
TagContainer TagsOf(const OutputFormatInfo& format, const EncoderSettings& settings);
// What the tag pass writes into an output of some format by its extension (".flac", lower
// case, with the dot); none for an extension of no format.
std::optional<TagContainer> TagsOfExtension(std::string_view extension);
// The kbit/s of a bitrate list's item index, by the format's table; 0 for no item. A bitrate
// held as kbit/s is its own value.
int FormatBitrate(const OutputFormatInfo& format, int index);

}  // namespace sonvia::convert
