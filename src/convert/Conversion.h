#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "EncoderArguments.h"
#include "FileIdentity.h"
#include "ReplayGain.h"
#include "TagPass.h"
#include "UniqueFd.h"

namespace sonvia::convert {

class OutputRegistry;

// The output formats; what each is and how it is written is its entry in the format table
// (OutputFormats.h).
enum class OutputFormat { Mp3, Wav, Wma, Ogg, Aac, Mp2, Flac, Opus, Alac };

// What happens when an output's name is taken by a file that was there before the batch.
enum class ExistingOutputs {
  Replace,  // replaced, as designed
  Skip,     // left alone, the entry skipped
  Number,   // the output counts up " (2)", " (3)"... past it
  Fail,     // the entry fails, naming the file in the way
};

// How the tag pass writes into an output (by its container), or not at all.
using TagContainer = sonvia::TagContainer;

// WMA settings. mode: 0 constant bitrate (cbrKbps), else variable (quality 0..100);
// channelIndex: 0 mono, 1 stereo, 2 5.1 (written as stereo: the encoder takes at most two).
struct WmaOptions {
  int mode = 0;
  int cbrKbps = 0;
  int quality = 0;
  int channelIndex = 0;
};

// FLAC settings: compression level 0 (fastest) to 8 (smallest file).
struct FlacOptions {
  int level = 5;
};

// Opus settings: kbit/s for stereo (more channels get as much per pair), mode 0 VBR,
// 1 constrained VBR, 2 CBR.
struct OpusOptions {
  int kbps = 128;
  int mode = 0;
};

// One conversion as a plain value: everything it needs, read from the settings when it was
// made. Carried out by Convert on any thread.
struct Conversion {
  std::string source;
  std::string output;     // the final path; the file is written under a temporary name beside it
  std::string outputKey;  // with a registry: the name reserved there (the resolved output)
  ExistingOutputs existing = ExistingOutputs::Replace;
  // Replacing: the file that stood at the output when it was named (lstat), the only one it may
  // replace; nothing: nothing may be replaced.
  std::optional<FileIdentity> replaceOnly;
  // The output's data reaches the disk before it takes its name (it replaces a file, or its
  // source is to be deleted), and its name before the conversion ends (its source is deleted).
  bool syncData = false;
  // The output's folder, opened once for every output a batch writes there (or null).
  std::shared_ptr<const UniqueFd> outputFolder;
  bool syncName = false;
  OutputFormat format = OutputFormat::Wav;
  Mp3Options mp3;  // MP3, and MP2 through the Layer II program
  OggOptions ogg;
  AacOptions aac;
  WmaOptions wma;
  FlacOptions flac;
  OpusOptions opus;
  TagTexts tags;  // the six cells
  TagContainer tagContainer = TagContainer::None;
  bool carryOverTags = true;  // cover and further tags of the source into the output
  int decoderThreads = 0;     // 0: as many as the decoder likes (see DecoderThreadsFor)
  // Loudness measured on the decoded sound and written as ReplayGain tags ("Titel"); "Titel und
  // Album" also keeps the track's meter and the source's album artist for its album.
  ReplayGainMode replayGain = ReplayGainMode::Off;
  // Shared by the conversions of one batch: sources, reserved and written outputs. Optional;
  // when set, outputKey must have been reserved there (OutputRegistry::Reserve).
  std::shared_ptr<OutputRegistry> registry;
  // Run on the conversion's thread once the output is written, tagged and checked, just before
  // it takes its name, with the identity of the temporary file it is; an error (German) fails
  // the conversion and removes the file.
  std::function<std::string(const FileIdentity& temp)> beforeCommit;
};

// Decoder threads for each of `atOnce` conversions running side by side: the cores shared out,
// at least one, and at most four (beyond that a frame-threaded decoder spends more on handing
// frames between its threads than it gains).
int DecoderThreadsFor(int atOnce);

}  // namespace sonvia::convert
