#pragma once

#include <array>
#include <cstdint>
#include <functional>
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
