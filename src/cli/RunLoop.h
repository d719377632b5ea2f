#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Batch.h"
#include "BatchFrontEnd.h"
#include "InputWalk.h"
#include "Report.h"
#include "RunSettings.h"
#include "SignalPipe.h"

namespace sonvia::cli {

// One run of sonvia-convert, a front end of the core's batch: walks the inputs, feeds their
// sources to the batch, shows its events through the report, and stops it on SIGINT, SIGTERM or
// SIGHUP, or when no one reads the report any more (as on SIGPIPE).
class RunLoop : public convert::BatchFrontEnd {
 public:
  // outDir of settings: an existing absolute folder, or the token. adjust (tests): changes the
  // batch's options before it is made.
  RunLoop(const RunSettings& settings, InputWalk& inputs, Report& report, SignalPipe& signalPipe,
          bool dryRun, const std::function<void(convert::BatchOptions&)>& adjust = {});

  // Runs to the end, or until a signal; returns the exit status (0, 1, or 128 + the signal).
  [[nodiscard]] int Run();

  void FewTags(int entry) override;
  void Started(int entry, const std::string& output) override;
  void Ended(int entry, const convert::EntryResult& result) override;
  void BatchEnded(const convert::BatchSummary&) override {}
  void AlbumEnded(const convert::AlbumResult& album) override;
  void Wake() override { signals_.Wake(); }

 private:
  using Clock = std::chrono::steady_clock;

  bool Walk();
  void Stop(int signal);
  EntryInfo Info(int entry, const std::string& output = {}) const;
  void ShowProgress(bool force);
  ProgressSnapshot Snapshot() const;

  const RunSettings& settings_;
  InputWalk& inputs_;
  Report& report_;
  SignalPipe& signals_;
  const bool dryRun_;
  convert::Batch batch_;
  int signal_ = 0;
  Totals totals_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point shown_{};
};

// The batch's options of a run.
convert::BatchOptions BatchOptionsOf(const RunSettings& settings, bool dryRun);

// The progress block's figures from a batch's progress, elapsed seconds after its start;
// sourceOf names an entry's source.
ProgressSnapshot SnapshotOf(const convert::BatchProgress& progress,
                            const std::function<std::string(int entry)>& sourceOf, double elapsed);

}  // namespace sonvia::cli
