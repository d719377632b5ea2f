#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Conversion.h"
#include "ConversionResult.h"
#include "EncoderSettings.h"
#include "Naming.h"
#include "OutputNaming.h"

namespace sonvia::convert {

// One source a front end gives a batch.
struct BatchSource {
  std::string path;             // as the user gave it (the list's text)
  std::string root;             // the folder whose tree is kept; empty: the source's own folder
  std::optional<TagRow> cells;  // the six cells; nothing: read from the file when it is named
  // The output's path when the caller has named it (inside the output folder); nothing: named
  // by the batch's rules.
  std::optional<std::string> output = std::nullopt;
  // The one file standing at the output that the entry may replace, whatever `existing` says
  // (a mirror's recorded output).
  std::optional<FileIdentity> replaceOnly = std::nullopt;
};

// An album of a batch ("Titel und Album"): its converted entries whose sources lie in one folder
// and that share the album cell and the source's album artist.
struct AlbumKey {
  std::string folder;  // the sources' folder, resolved
  std::string album;   // the album cell (never empty: entries without one are no album)
  std::string albumArtist;
  auto operator<=>(const AlbumKey&) const = default;
};

// One finished output of an album, and its track's meter.
struct AlbumTrack {
  int entry = -1;      // the batch's entry; -1 for a track from elsewhere
  std::string output;  // where the output stands
  std::string key;     // the output resolved, as the batch's registry names it; may be empty
  // The file committed there, as it was then: the only one the album's values replace.
  FileStamp written;
  TagContainer container = TagContainer::None;
  bool r128 = false;  // loudness by the Opus rules
  std::shared_ptr<const LoudnessMeter> meter;
};

// Everything a batch reads, taken once when it starts.
struct BatchOptions {
  OutputFormat format = OutputFormat::Mp3;
  EncoderSettings encoder;
  NamingRules naming;
  std::string outDir;  // an existing folder, or kSourceFolderToken: beside each source
  bool keepTree = false;
  bool deleteSource = false;
  bool carryOverTags = true;
  int jobs = 1;  // conversions at once
  ExistingOutputs existing = ExistingOutputs::Replace;
  // Replace: an output that exists and is newer than its source is left alone, the entry skipped.
  bool skipNewer = false;
  bool dryRun = false;          // name every entry, convert none
  bool sync = true;             // outputs and deletions reach the disk before the next step
  bool dropDuplicates = false;  // a source given twice is converted once
  // An output the format's writer cannot create ends the batch (the window's WAV writer).
  bool stopOnUncreatableOutput = false;
  std::array<std::optional<std::string>, 6> cellOverrides;  // set for every entry
  // Loudness measured while converting: track values in the tag pass; with Album also album
  // values, written into an album's outputs once its last entry has ended.
  ReplayGainMode replayGain = ReplayGainMode::Off;
  // Album: the album's tracks that are no entries of this batch (a mirror's outputs of sources
  // that are not converted again), measured into its values and given them too. Called on the
  // thread that writes the album, once its last entry has ended; only albums with a converted
  // entry are measured at all.
  std::function<std::vector<AlbumTrack>(const AlbumKey& album)> moreAlbumTracks;
  // Run on a conversion's thread once its output is written and checked, before it takes its
  // name (Conversion::beforeCommit).
  std::function<std::string(int entry, const FileIdentity& temp)> beforeCommit;
  // Test seams, run on a conversion's thread: after each block (tests hold a conversion with
  // it), and once its writer has finished, before the tag pass.
  std::function<void(int entry, std::uint64_t position)> afterBlock;
  std::function<void(int entry, const std::stop_token& stop)> afterWrite;
  // Test seam: asked before each worker thread is started; false as if it could not be.
  std::function<bool()> mayStartThread;
};

enum class EntryOutcome {
  Converted,
  Failed,
  Cancelled,
  Skipped,  // its output exists and is left alone
  Planned,  // dry run
  Dropped,  // the same source is an earlier entry already
};

// How one entry ended.
struct EntryResult {
  EntryOutcome outcome = EntryOutcome::Failed;
  std::string reason;             // why it failed (German)
  std::string output;             // where its output is, or would be
  bool outputExists = false;      // planned: a file stands at the output's name
  bool incompleteRemoved = true;  // cancelled: nothing of its output is left
  bool sourceDeleted = false;
  bool stopsBatch = false;      // its output could not be created: the batch ends
  double audioSeconds = 0;      // converted: seconds of sound
  ConversionResult conversion;  // the core's own result, when it ran
};

// How writing an album's values into its outputs ended.
struct AlbumResult {
  AlbumKey key;
  int tracks = 0;     // measured into it
  Loudness loudness;  // over every track
  struct Output {
    int entry = -1;  // -1: a track from elsewhere
    std::string output;
    bool written = false;
    std::string reason;                    // not written: why (German); the output is as it was
    std::optional<FileIdentity> identity;  // written: the file now at the output's name
  };
  std::vector<Output> outputs;  // those that hold tags, in entry order
  // An output did not get the values.
  bool failed() const {
    return std::any_of(outputs.begin(), outputs.end(), [](const Output& o) { return !o.written; });
  }
};

// The batch as it stands.
struct BatchProgress {
  struct Running {
    int entry;
    std::uint64_t position;
    std::uint64_t length;
    std::uint64_t bytesPerSecond;  // 0 until the source is open
  };
  std::vector<Running> running;  // in start order
  int ended = 0;                 // entries ended, however
  int total = 0;
  double audioSeconds = 0;  // of the converted entries and the running ones so far
};

// What the batch came to, in list order.
struct BatchSummary {
  int total = 0;
  int converted = 0, failed = 0, cancelled = 0, skipped = 0, dropped = 0;
  bool cancelledBatch = false;
  std::optional<int> stoppedAt;  // the entry whose uncreatable output ended the batch
  std::string stopReason;
  std::vector<int> failedEntries;  // in list order
  struct Incomplete {
    int entry;
    std::string output;
    bool removed;
  };
  std::vector<Incomplete> incomplete;  // outputs a cancel cut short, in list order
  double audioSeconds = 0;
};

}  // namespace sonvia::convert
