#pragma once

#include <optional>
#include <string>
#include <vector>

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

struct Totals {
  int total = 0;  // every source found, started or not, and every input that gave none
  int converted = 0;
  int failed = 0;
  int skipped = 0;
  int cancelled = 0;
  double audioSeconds = 0;
  double wallSeconds = 0;
};

// Where a run tells what happens: for people or for programs.
class Report {
 public:
  virtual ~Report() = default;
  // --dry-run: what would be written; remark says what happens to an existing output.
  virtual void Planned(const EntryInfo& entry, const std::string& remark) = 0;
  virtual void Started(const EntryInfo& entry) = 0;
  virtual void Progress(const ProgressSnapshot& snapshot) = 0;
  // tags: what the output got of the source's tags.
  virtual void Converted(const EntryInfo& entry, double audioSeconds, const TagReport& tags) = 0;
  virtual void Skipped(const EntryInfo& entry) = 0;
  // number 0: an input (entry.source) that gave no source.
  virtual void Failed(const EntryInfo& entry, const std::string& reason) = 0;
  virtual void Cancelled(const EntryInfo& entry, bool incompleteRemoved) = 0;
  virtual void Note(const EntryInfo& entry, const std::string& text) = 0;
  // signal: the signal that ended the run, 0 when it ran to its end.
  virtual void Finished(const Totals& totals, int exitCode, int signal) = 0;
  // True once no one reads the report any more (standard output was a pipe, now closed): the
  // run stops as it does on a signal.
  virtual bool OutputBroken() { return false; }
};

}  // namespace sonvia::cli
