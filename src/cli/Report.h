#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MirrorPlan.h"
#include "TagReport.h"

namespace sonvia::cli {

// One source of the run: its number in the order found (from 1), its path and its output.
struct EntryInfo {
  int number = 0;
  std::string source;
  std::string output;  // empty when it has none (yet)
};

struct RunningFile {
  int number;
  std::string source;
  int percent;
};

// The run as it stands.
struct ProgressSnapshot {
  std::vector<RunningFile> running;
  int overallPercent = 0;
  int ended = 0;          // sources finished, failed or skipped
  int found = 0;          // sources found so far
  bool allFound = false;  // the inputs are walked to their end
  double speed = 0;       // seconds of sound per second of the run
  std::optional<double> secondsLeft;
};

// Loudness measured while converting (ReplayGain).
struct MeasuredLoudness {
  std::optional<double> lufs;  // none: silence, or under 400 ms of sound
  double peak = 0;             // true peak, linear
};

// An album's values and the outputs they went into ("Titel und Album").
struct AlbumLine {
  std::string folder;  // the sources'
  std::string album, albumArtist;
  int tracks = 0;
  MeasuredLoudness loudness;
  std::vector<std::string> written;
  std::vector<std::pair<std::string, std::string>> failed;  // output, why (it stays as it was)
};

// One item of a mirror run: an action planned (dry run), or what came of it.
struct MirrorLine {
  int number = 0;                                                    // from 1
  convert::MirrorActionKind kind = convert::MirrorActionKind::Skip;  // planned, or done
  convert::MirrorReason reason = convert::MirrorReason::UpToDate;
  std::string source;                    // absolute; "" for a file of the mirror alone
  std::string output;                    // absolute; "" for none
  std::string sourceShown, outputShown;  // relative to the library and to the mirror
  std::string error;                     // a planned failure: why
  bool planned = false;
  double audioSeconds = 0;                   // converted: seconds of sound
  std::optional<MeasuredLoudness> loudness;  // converted: the track's values (ReplayGain)
};

// What a mirror run came to, beside the run's totals.
struct MirrorTotals {
  std::array<int, convert::kMirrorActionKinds> counts{};  // items by what was (to be) done
  std::vector<MirrorLine> leftAlone;                      // named in the summary
  bool planned = false;                                   // a dry run's plan
};

struct Totals {
  int total = 0;  // every source found, started or not, and every input that gave none
  int converted = 0;
  int failed = 0;
  int skipped = 0;
  int cancelled = 0;
  double audioSeconds = 0;
  double wallSeconds = 0;
  std::optional<MirrorTotals> mirror;  // a mirror run's
};

// Where a run tells what happens: for people or for programs.
class Report {
 public:
  virtual ~Report() = default;
  // --dry-run: what would be written; remark says what happens to an existing output.
  virtual void Planned(const EntryInfo& entry, const std::string& remark) = 0;
  virtual void Started(const EntryInfo& entry) = 0;
  virtual void Progress(const ProgressSnapshot& snapshot) = 0;
  // tags: what the output got of the source's tags; loudness: what was measured (ReplayGain).
  virtual void Converted(const EntryInfo& entry, double audioSeconds, const TagReport& tags,
                         const std::optional<MeasuredLoudness>& loudness) = 0;
  // An album's values were written ("Titel und Album").
  virtual void Album(const AlbumLine&) {}
  virtual void Skipped(const EntryInfo& entry) = 0;
  // number 0: an input (entry.source) that gave no source.
  virtual void Failed(const EntryInfo& entry, const std::string& reason) = 0;
  virtual void Cancelled(const EntryInfo& entry, bool incompleteRemoved) = 0;
  virtual void Note(const EntryInfo& entry, const std::string& text) = 0;
  // A mirror run's item that is no failure or cancel: planned, done, or nothing to do.
  virtual void Mirror(const MirrorLine&) {}
  // signal: the signal that ended the run, 0 when it ran to its end.
  virtual void Finished(const Totals& totals, int exitCode, int signal) = 0;
  // True once no one reads the report any more (standard output was a pipe, now closed): the
  // run stops as it does on a signal.
  virtual bool OutputBroken() { return false; }
};

}  // namespace sonvia::cli
