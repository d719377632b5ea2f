/*
 * Hands out file indices from one shared counter to worker threads, each of which reads a file and
 * stores its cells in the slot of that index. Files may finish in any order, so the caller waits
 * for the index it needs and then takes the results that are ready from there on. The lock covers
 * the counter, the storing and the flags, while the slow reading runs outside it.
 */
#include "TagReadJob.h"

#include <algorithm>
#include <utility>

#include "SourceTagCells.h"

namespace sonvia {
namespace {

// Reading is mostly waiting for the disk: a few more threads than cores still help.
std::size_t WorkerCount(std::size_t files) {
  // hardware_concurrency may return 0, hence the 1. With 3 files and 16 cores there are 3 workers,
  // with 100 files 8.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min({files, cores, std::size_t{8}});
}

}  // namespace

TagReadJob::TagReadJob(std::vector<std::string> paths)
    : paths_(std::move(paths)), results_(paths_.size()), read_(paths_.size(), false) {
  const std::size_t count = WorkerCount(paths_.size());
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    workers_.emplace_back([this](const std::stop_token& stop) { Work(stop); });
}

TagReadJob::~TagReadJob() {
  // All are told to stop before the first join, so none goes on taking files meanwhile.
  for (std::jthread& worker : workers_)
    worker.request_stop();
  workers_.clear();  // joins
}

void TagReadJob::Work(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    std::size_t index = 0;
    {
      const std::lock_guard lock(mutex_);
      if (next_ == paths_.size()) return;
      index = next_++;
    }
    Cells cells = ReadSourceTagCells(paths_[index]);
    {
      // vector<bool> packs its flags into shared words, so even writes to different indices need
      // the lock.
      const std::lock_guard lock(mutex_);
      results_[index] = std::move(cells);
      read_[index] = true;
    }
    resultRead_.notify_all();
  }
}

std::size_t TagReadJob::WaitForResults(std::size_t index, std::chrono::milliseconds timeout) {
  if (index >= paths_.size()) return 0;
  std::unique_lock lock(mutex_);
  resultRead_.wait_for(lock, timeout, [&] { return read_[index]; });
  std::size_t end = index;
  // Ends at the first gap: with files 0, 1 and 3 read, index 0 gives 2.
  while (end < read_.size() && read_[end])
    ++end;
  return end - index;
}

TagReadJob::Cells TagReadJob::TakeResult(std::size_t index) {
  // Counted by WaitForResults under the lock: no worker writes this result again.
  return std::exchange(results_[index], std::nullopt);
}

}  // namespace sonvia
