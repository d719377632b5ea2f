#pragma once

#include <string>

#include "BatchTypes.h"

namespace sonvia::convert {

// What a batch tells its front end (the window, sonvia-convert) and asks of it. Every call but
// Wake comes on the thread that drives the batch (calls Batch::Poll).
class BatchFrontEnd {
 public:
  virtual ~BatchFrontEnd() = default;

  // The entry's name fell back to its source's (too few tags for the mask): the window shows
  // its warning box; the batch goes on when this returns.
  virtual void FewTags(int entry) = 0;
  virtual void Started(int entry, const std::string& output) = 0;
  virtual void Ended(int entry, const EntryResult& result) = 0;
  virtual void BatchEnded(const BatchSummary& summary) = 0;
  // From any thread: a conversion ended, Poll soon.
  virtual void Wake() = 0;
};

}  // namespace sonvia::convert
