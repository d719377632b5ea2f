#pragma once

#include <chrono>
#include <string>

#include "MirrorRun.h"
#include "Report.h"
#include "RunSettings.h"
#include "SignalPipe.h"

namespace sonvia::cli {

// One sonvia-convert --mirror run, a front end of the core's mirror run: its plan shown (dry
// run) or carried out, each item through the report, stopped on SIGINT, SIGTERM or SIGHUP, or
// when no one reads the report any more.
class MirrorLoop : public convert::MirrorFrontEnd {
 public:
  MirrorLoop(convert::MirrorRunOptions options, Report& report, SignalPipe& signals);

  // Checks the folders, opens the records and plans. False: nothing was done; error() says
  // why, usageError() when it is the folders given.
  [[nodiscard]] bool Prepare();
  const std::string& error() const { return run_.error(); }
  bool usageError() const { return run_.usageError(); }
  // Runs to the end, or until a signal; returns the exit status (0, 1, or 128 + the signal).
  [[nodiscard]] int Run();

  void Note(const std::string& text) override;
  void FewTags(int item) override;
  void Started(int item, const std::string& output) override;
  void Ended(int item, const convert::MirrorItemResult& result) override;
  void AlbumEnded(const convert::AlbumResult& album) override;
  void Wake() override { signals_.Wake(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Stop(int signal);
  void ShowProgress();
  MirrorLine LineOf(int item, const convert::MirrorItemResult& result) const;
  std::string Shown(const std::string& path, const std::string& folder) const;

  Report& report_;
  SignalPipe& signals_;
  const bool dryRun_;
  int signal_ = 0;
  MirrorTotals mirror_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point shown_{};
  convert::MirrorRun run_;  // last: stopped before the rest goes
};

// The mirror run's options of a run of sonvia-convert: its settings, the library, the mirror
// (settings.outDir) and the mirror's own options.
convert::MirrorRunOptions MirrorRunOptionsOf(const RunSettings& settings,
                                             const CliOptions& options);

}  // namespace sonvia::cli
