#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Batch.h"
#include "BatchFrontEnd.h"
#include "MirrorRun.h"

class TForm1;

// What one batch of the main window keeps while it runs: the window's side of the core's batch,
// or of a mirror's run (into a folder with a mirror record, "Nur neue und geänderte Dateien
// konvertieren"), whose events it hands to the window.
struct BatchState : sonvia::convert::BatchFrontEnd, sonvia::convert::MirrorFrontEnd {
  BatchState(TForm1& window, sonvia::convert::BatchOptions options);
  BatchState(TForm1& window, sonvia::convert::MirrorRunOptions options);

  void FewTags(int entry) override;
  void Started(int entry, const std::string& output) override;
  void Ended(int entry, const sonvia::convert::EntryResult& result) override;
  void Ended(int entry, const sonvia::convert::MirrorItemResult& result) override;
  void BatchEnded(const sonvia::convert::BatchSummary&) override {}
  void AlbumEnded(const sonvia::convert::AlbumResult& album) override;
  void Note(const std::string&) override {}  // the record's notes: for sonvia-convert
  // From a conversion's thread: one poll of the batch is posted to the window's thread.
  void Wake() override;

  // The batch or the mirror's run, as the window drives it.
  void Start();
  void Poll();
  void Cancel();
  bool Done() const;
  bool Busy() const;
  bool Cancelling() const;
  sonvia::convert::BatchProgress Progress() const;
  const sonvia::convert::BatchSummary& Summary() const;

  TForm1& window;
  QStringList sources;             // the entries' texts when the batch started
  QStringList roots;               // the folders they were added from
  int jobs = 1;                    // conversions at once
  bool wavFormat = false;          // written by our WAV writer
  bool severalAtOnce = false;      // more than one conversion can run at once
  std::map<int, QString> reasons;  // why each failed entry failed
  // Outputs an album's values could not be written into, and why.
  std::vector<std::pair<QString, QString>> albumFailures;
  int highestOverall = 0;    // with several at once the overall bar never goes back
  QElapsedTimer sinceShown;  // since progress was last shown
  std::atomic<bool> wakePosted{false};
  // Last: stopped and joined before the rest goes. One of them.
  std::unique_ptr<sonvia::convert::MirrorRun> mirror;
  std::unique_ptr<sonvia::convert::Batch> batch;
};
