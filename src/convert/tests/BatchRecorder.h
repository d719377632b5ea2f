#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "Batch.h"
#include "BatchFrontEnd.h"

namespace sonvia::convert::test {

// Records what a batch tells its front end; drives it as a front end does.
class Recorder : public BatchFrontEnd {
 public:
  void FewTags(int entry) override { fewTags.push_back(entry); }
  void Started(int entry, const std::string&) override { started.push_back(entry); }
  void Ended(int entry, const EntryResult& result) override {
    ended.push_back(entry);
    results[entry] = result;
  }
  void BatchEnded(const BatchSummary&) override { ++batchEnds; }
  void AlbumEnded(const AlbumResult& album) override {
    albums.push_back(album);
    endedBeforeAlbums.push_back(static_cast<int>(ended.size()));
  }
  void Wake() override {
    const std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_all();
  }
  // Polls until the batch is done (or a minute passed); onPoll runs before each poll.
  void RunToEnd(Batch& batch, const std::function<void()>& onPoll = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!batch.Done() && std::chrono::steady_clock::now() < end) {
      if (onPoll) onPoll();
      batch.Poll();
      if (batch.Done() || batch.Busy()) continue;
      std::unique_lock lock(mutex_);
      cv_.wait_for(lock, std::chrono::milliseconds(20), [this] { return woken_; });
      woken_ = false;
    }
  }

  void Reset() {
    fewTags.clear();
    started.clear();
    ended.clear();
    results.clear();
    batchEnds = 0;
    albums.clear();
    endedBeforeAlbums.clear();
  }

  std::vector<int> fewTags, started, ended;
  std::map<int, EntryResult> results;
  int batchEnds = 0;
  std::vector<AlbumResult> albums;
  std::vector<int> endedBeforeAlbums;  // entries ended when each album's values came

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace sonvia::convert::test
