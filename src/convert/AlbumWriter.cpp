/*
 * Runs WriteAlbum for queued jobs on one background thread. Start queues a job and wakes Work,
 * which leaves the result for TakeFinished. Queue, results and flags are shared under the mutex.
 * Two stop signals are kept apart: stop_ reaches the album being written, the thread's own token
 * ends the wait in Work.
 */
#include "AlbumWriter.h"

#include <exception>
#include <system_error>

namespace sonvia::convert {

AlbumWriter::AlbumWriter(std::function<void()> wake) : wake_(std::move(wake)) {}

AlbumWriter::~AlbumWriter() {
  Stop();
  if (thread_.joinable()) {
    thread_.request_stop();
    ready_.notify_all();
    thread_.join();
  }
}

void AlbumWriter::Start(AlbumJob job) {
  {
    const std::lock_guard lock(mutex_);
    if (stopped_) return;
    waiting_.push_back(std::move(job));
    if (!thread_.joinable()) {
      try {
        thread_ = std::jthread([this](std::stop_token exit) { Work(exit); });
      } catch (const std::system_error&) {
        waiting_.clear();  // no thread for it: the album stays without its values
        return;
      }
    }
  }
  ready_.notify_one();
}

std::vector<AlbumResult> AlbumWriter::TakeFinished() {
  const std::lock_guard lock(mutex_);
  return std::exchange(finished_, {});
}

bool AlbumWriter::Idle() const {
  const std::lock_guard lock(mutex_);
  return waiting_.empty() && !running_ && finished_.empty();
}

void AlbumWriter::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    waiting_.clear();
  }
  stop_.request_stop();
}

void AlbumWriter::Work(const std::stop_token& exit) {
  std::unique_lock lock(mutex_);
  while (true) {
    ready_.wait(lock, exit, [this] { return !waiting_.empty(); });
    if (waiting_.empty()) return;  // the writer is going
    AlbumJob job = std::move(waiting_.front());
    waiting_.pop_front();
    // Set under the same lock as the removal from the queue, so Idle never sees a gap while a job
    // is in hand.
    running_ = true;
    lock.unlock();
    std::optional<AlbumResult> result;
    try {
      result = WriteAlbum(std::move(job), stop_.get_token());
    } catch (const std::exception&) {
      // Short of memory or the like: the album stays without its values.
    }
    lock.lock();
    running_ = false;
    if (result) finished_.push_back(std::move(*result));
    lock.unlock();
    // Called after a failed or stopped album too, since Idle may have changed, and without the
    // lock, so that a wake calling TakeFinished cannot deadlock.
    if (wake_) wake_();
    lock.lock();
  }
}

}  // namespace sonvia::convert
