#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sonvia::test {

// Holds one entry's conversion on its own thread once it has decoded a given number of bytes,
// until the test (on the window's thread) releases it. Each arming holds once. Waits are
// bounded, so a broken test fails instead of hanging.
class BlockGate {
 public:
  void Arm(int entry, std::uint64_t position) {
    const std::lock_guard lock(mutex_);
    ++armed_;
    entry_ = entry;
    position_ = position;
    reached_ = false;
  }
  // The conversion's side: called after every block.
  void OnBlock(int entry, std::uint64_t position) {
    std::unique_lock lock(mutex_);
    if (entry != entry_ || position < position_ || released_ == armed_ || reached_) return;
    reached_ = true;
    const int mine = armed_;
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_ >= mine; });
    released_ = std::max(released_, mine);
  }
  // The test's side.
  bool Reached() const {
    const std::lock_guard lock(mutex_);
    return reached_ && released_ < armed_;
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = armed_;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int entry_ = -1;
  std::uint64_t position_ = 0;
  int armed_ = 0;     // armings so far
  int released_ = 0;  // the last arming released
  bool reached_ = false;
};

}  // namespace sonvia::test
