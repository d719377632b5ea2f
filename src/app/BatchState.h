#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ConversionRunner.h"
#include "OutputFormats.h"
#include "OutputRegistry.h"

// What one batch of the main window keeps while it runs.
struct BatchState {
  explicit BatchState(std::function<void()> wake)
      : registry(std::make_shared<sonvia::convert::OutputRegistry>()), runner(std::move(wake)) {}

  QStringList sources;             // the entries' texts when the batch started
  QStringList roots;               // the folders they were added from
  const sonvia::convert::OutputFormatInfo* format = nullptr;
  int jobs = 1;                    // conversions at once
  int next = 0;                    // the next entry to start
  int ended = 0;                   // entries that ended
  bool stopping = false;           // a cancel was seen: nothing more starts
  QString fatalError;              // an output that could not be created stops the batch
  std::map<int, QString> outputs;  // the output names of running entries
  std::vector<int> failed;
  std::map<int, QString> reasons;  // why each failed entry failed
  struct Incomplete {
    QString name;
    bool removed;
  };
  std::vector<Incomplete> incomplete;  // outputs a cancel cut short
  QElapsedTimer sinceShown;            // since progress was last shown
  std::shared_ptr<sonvia::convert::OutputRegistry> registry;
  sonvia::convert::ConversionRunner runner;  // last: stopped and joined before the rest goes
};
