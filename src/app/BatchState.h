#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <string>

#include "Batch.h"
#include "BatchFrontEnd.h"

class TForm1;

// What one batch of the main window keeps while it runs: the window's side of the core's batch,
// whose events it hands to the window.
struct BatchState : sonvia::convert::BatchFrontEnd {
  BatchState(TForm1& window, sonvia::convert::BatchOptions options);

  void FewTags(int entry) override;
  void Started(int entry, const std::string& output) override;
  void Ended(int entry, const sonvia::convert::EntryResult& result) override;
  void BatchEnded(const sonvia::convert::BatchSummary&) override {}
  // From a conversion's thread: one poll of the batch is posted to the window's thread.
  void Wake() override;

  TForm1& window;
  QStringList sources;             // the entries' texts when the batch started
  QStringList roots;               // the folders they were added from
  int jobs = 1;                    // conversions at once
  bool wavFormat = false;          // written by our WAV writer
  bool severalAtOnce = false;      // more than one conversion can run at once
  std::map<int, QString> reasons;  // why each failed entry failed
  int highestOverall = 0;          // with several at once the overall bar never goes back
  QElapsedTimer sinceShown;        // since progress was last shown
  std::atomic<bool> wakePosted{false};
  sonvia::convert::Batch batch;  // last: stopped and joined before the rest goes
};
