#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ConversionRunner.h"
#include "InputWalk.h"
#include "OutputRegistry.h"
#include "Report.h"
#include "RunSettings.h"
#include "SignalPipe.h"

namespace sonvia::cli {

// One run of sonvia-convert: walks the inputs, names and reserves each output as the window
// does, converts up to the chosen number at once (started in order, taken as they end), deletes
// sources when asked, and stops everything on SIGINT, SIGTERM or SIGHUP, or when no one reads
// its report any more (as on SIGPIPE).
class Batch {
 public:
  // outDir of settings: an existing absolute folder, or the token.
  Batch(const RunSettings& settings, InputWalk& inputs, Report& report, SignalPipe& signals,
        bool dryRun);
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Runs to the end, or until a signal; returns the exit status (0, 1, or 128 + the signal).
  [[nodiscard]] int Run();

 private:
  struct Entry {
    EntryInfo info;
    Source source;
    TagRow tags;
  };
  using Clock = std::chrono::steady_clock;

  void WalkAhead(int budget);
  bool Pull();
  void StartEntries(int budget);
  void StartEntry(Entry entry);
  std::optional<std::string> NameEntry(Entry& entry);
  std::string FolderFor(const Source& source) const;
  void ProtectFutureSource(const std::string& path);
  void Refuse(const Entry& entry, const std::string& reason);
  void TakeFinished();
  void EndEntry(int number, const convert::ConversionResult& result);
  void ShowProgress(bool force);
  ProgressSnapshot Snapshot() const;
  bool Finished() const;

  const RunSettings& settings_;
  InputWalk& inputs_;
  Report& report_;
  SignalPipe& signals_;
  const bool dryRun_;
  std::shared_ptr<convert::OutputRegistry> registry_;
  std::deque<Entry> pending_;
  std::map<int, Entry> running_;
  int found_ = 0;
  int ended_ = 0;
  int signal_ = 0;
  Totals totals_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point shown_{};
  convert::ConversionRunner runner_;  // last: stopped and joined before the rest goes
};

}  // namespace sonvia::cli
