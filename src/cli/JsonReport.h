#pragma once

#include "Report.h"
#include "ReportOutput.h"

namespace sonvia::cli {

class JsonObject;

// The run for programs: one JSON object per line on standard output for each event
// ("planned", "started", "progress", "done", "skipped", "failed", "cancelled", "note",
// "summary"; a mirror run's with its "action" and "reason"); failures also on standard error for
// people, and the progress block there when it is a terminal.
class JsonReport : public Report {
 public:
  JsonReport() : output_(true) {}

  void Planned(const EntryInfo& entry, const std::string& remark) override;
  void Started(const EntryInfo& entry) override;
  void Progress(const ProgressSnapshot& snapshot) override;
  void Converted(const EntryInfo& entry, double audioSeconds, const TagReport& tags,
                 const std::optional<MeasuredLoudness>& loudness) override;
  void Album(const AlbumLine& album) override;
  void Skipped(const EntryInfo& entry) override;
  void Failed(const EntryInfo& entry, const std::string& reason) override;
  void Cancelled(const EntryInfo& entry, bool incompleteRemoved) override;
  void Note(const EntryInfo& entry, const std::string& text) override;
  void Mirror(const MirrorLine& line) override;
  void Finished(const Totals& totals, int exitCode, int signal) override;
  bool OutputBroken() override { return output_.OutBroken(); }

 private:
  void Emit(const JsonObject& object);
  ReportOutput output_;
};

}  // namespace sonvia::cli
