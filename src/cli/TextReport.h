#pragma once

#include "Report.h"
#include "ReportOutput.h"

namespace sonvia::cli {

// The run for people: one line per finished file on standard output, each failure once, with
// its reason, on standard error. When standard error is a terminal, a line per running
// conversion and an overall line below them there, redrawn in place. Quiet: only the errors.
class TextReport : public Report {
 public:
  explicit TextReport(bool quiet);

  void Planned(const EntryInfo& entry, const std::string& remark) override;
  void Started(const EntryInfo&) override {}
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
  void Out(const std::string& line);
  ReportOutput output_;
  bool quiet_;
};

}  // namespace sonvia::cli
