#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "Conversion.h"
#include "ConversionResult.h"

namespace sonvia::convert {

// What a test may hook into a conversion (run on its thread).
struct ConversionHooks {
  std::function<void(std::uint64_t position)> afterBlock;  // after every block
  // once the writer has finished, before the tag pass
  std::function<void(const std::stop_token& stop)> afterWrite;
};

// Carries out conversions beside the caller on a pool of worker threads that live as long as
// the runner, so that memory stays flat however many conversions pass through it. The caller
// starts conversions, reads their progress and takes their results; nothing of a conversion is
// shared but its progress counters and, once it has ended, its result.
class ConversionRunner {
 public:
  // workers: threads at most (0: as many as the processor has cores). wake is called on a
  // worker's thread right after a conversion ended (to wake the caller's loop). mayStartThread
  // (tests): asked before each worker is started; false as if the system refused the thread.
  explicit ConversionRunner(int workers = 0, std::function<void()> wake = {},
                            std::function<bool()> mayStartThread = {});
  ConversionRunner(const ConversionRunner&) = delete;
  ConversionRunner& operator=(const ConversionRunner&) = delete;
  // Stops every conversion still running or waiting and joins the workers.
  ~ConversionRunner();

  // Starts conversion under the caller's id, at once when a worker is free, else when one
  // becomes free.
  void Start(int id, Conversion conversion, ConversionHooks hooks = {});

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
  // Worker threads started so far.
  std::size_t Threads() const;

 private:
  struct Job;
  void Work(const std::stop_token& poolStop);
  void AddWorkerLocked();
  void EndLocked(Job& job, ConversionResult result);

  const std::size_t maxWorkers_;
  std::function<void()> wake_;
  std::function<bool()> mayStartThread_;
  mutable std::mutex mutex_;
  std::condition_variable_any ready_;
  std::list<std::unique_ptr<Job>> jobs_;  // in start order
  std::deque<Job*> waiting_;
  std::vector<int> endedOrder_;
  std::size_t idle_ = 0;
  std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

}  // namespace sonvia::convert
