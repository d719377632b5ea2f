#pragma once

#include "Report.h"

namespace sonvia::cli {

// The run for programs: one JSON object per line on standard output for each event
// ("planned", "started", "progress", "done", "skipped", "failed", "cancelled", "note",
// "summary"); failures also on standard error for people.
class JsonReport : public Report {
 public:
  void Planned(const EntryInfo& entry, const std::string& remark) override;
  void Started(const EntryInfo& entry) override;
  void Progress(const ProgressSnapshot& snapshot) override;
  void Converted(const EntryInfo& entry, double audioSeconds, const TagReport& tags) override;
  void Skipped(const EntryInfo& entry) override;
  void Failed(const EntryInfo& entry, const std::string& reason) override;
  void Cancelled(const EntryInfo& entry, bool incompleteRemoved) override;
  void Note(const EntryInfo& entry, const std::string& text) override;
  void Finished(const Totals& totals, int exitCode, int signal) override;
};

}  // namespace sonvia::cli
