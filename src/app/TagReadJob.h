#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace sonvia {

// Reads the tag cells of many files on worker threads, as fast as the readers allow, while the
// caller takes the results in file order.
class TagReadJob {
 public:
  using Cells = std::optional<std::array<std::string, 6>>;

  explicit TagReadJob(std::vector<std::string> paths);
  // Stops the workers after the files they are reading and waits for them.
  ~TagReadJob();
  TagReadJob(const TagReadJob&) = delete;
  TagReadJob& operator=(const TagReadJob&) = delete;

  std::size_t Size() const { return paths_.size(); }
  // Waits at most timeout for file index to be read. Returns how many files from index on have
  // been read (0 when it is not read yet, or past the end).
  std::size_t WaitForResults(std::size_t index, std::chrono::milliseconds timeout);
  // The cells of a file that WaitForResults counted (what ReadSourceTagCells gives); taken only
  // once.
  Cells TakeResult(std::size_t index);

 private:
  void Work(const std::stop_token& stop);

  std::vector<std::string> paths_;
  std::vector<Cells> results_;
  std::vector<bool> read_;  // guarded by mutex_
  std::size_t next_ = 0;    // the next file to hand out; guarded by mutex_
  std::mutex mutex_;
  std::condition_variable resultRead_;
  std::vector<std::jthread> workers_;  // last: stopped and joined before the rest goes
};

}  // namespace sonvia
