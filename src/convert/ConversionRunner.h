#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "Conversion.h"
#include "ConversionResult.h"

namespace sonvia::convert {

// Runs conversions beside the caller, each on a thread of its own. The caller starts them,
// reads their progress, and takes their results; nothing of a conversion is shared but its
// progress counters and, once it has ended, its result.
class ConversionRunner {
 public:
  // wake is called on a conversion's thread right after it ended (to wake the caller's loop).
  explicit ConversionRunner(std::function<void()> wake = {});
  ConversionRunner(const ConversionRunner&) = delete;
  ConversionRunner& operator=(const ConversionRunner&) = delete;
  // Stops every conversion still running and waits for them.
  ~ConversionRunner();

  // Starts conversion under the caller's id. afterBlock, when set, runs on the conversion's
  // thread after every block.
  void Start(int id, Conversion conversion,
             std::function<void(std::uint64_t position)> afterBlock = {});

  struct Running {
    int id;
    std::uint64_t position;
    std::uint64_t length;
    std::uint64_t bytesPerSecond;  // 0 until the source is open
  };
  // The conversions not yet ended, in the order they were started.
  std::vector<Running> Progress() const;

  struct Finished {
    int id;
    ConversionResult result;
  };
  // The conversions that ended since the last call, in the order they ended.
  std::vector<Finished> TakeFinished();

  // Conversions started and not yet taken.
  std::size_t Count() const;
  // Asks every conversion to stop; their results follow through TakeFinished.
  void StopAll();

 private:
  struct Job;
  std::function<void()> wake_;
  mutable std::mutex mutex_;
  std::list<std::unique_ptr<Job>> jobs_;  // in start order
  std::vector<int> endedOrder_;
};

}  // namespace sonvia::convert
