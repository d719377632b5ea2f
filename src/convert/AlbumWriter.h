#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "AlbumPass.h"

namespace sonvia::convert {

// Writes albums' values one after the other on a thread of its own (started with the first
// album), beside the batch's conversions. Started, taken from and stopped by one thread.
class AlbumWriter {
 public:
  // wake: called on the writer's thread whenever an album is done with.
  explicit AlbumWriter(std::function<void()> wake);
  AlbumWriter(const AlbumWriter&) = delete;
  AlbumWriter& operator=(const AlbumWriter&) = delete;
  // Stops and joins.
  ~AlbumWriter();

  void Start(AlbumJob job);
  // The albums written since the last call, in the order they were started.
  std::vector<AlbumResult> TakeFinished();
  // Nothing waits, runs or is left to take.
  bool Idle() const;
  // Albums waiting are dropped, and the one being written leaves its outputs as they were
  // unless it is replacing them already. Nothing more starts.
  void Stop();

 private:
  void Work(const std::stop_token& exit);

  std::function<void()> wake_;
  std::stop_source stop_;  // of the albums, not of the thread
  mutable std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<AlbumJob> waiting_;
  std::vector<AlbumResult> finished_;
  bool running_ = false;
  bool stopped_ = false;
  std::jthread thread_;  // last: joined before the rest goes
};

}  // namespace sonvia::convert
