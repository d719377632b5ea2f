#include "ConversionRunner.h"

#include <algorithm>
#include <thread>

#include "ConversionProgress.h"
#include "Convert.h"

namespace sonvia::convert {

struct ConversionRunner::Job {
  int id = 0;
  Conversion conversion;
  ConversionProgress progress;
  bool ended = false;  // guarded by the runner's mutex
  ConversionResult result;
  std::jthread thread;  // last: joined before the rest goes
};

ConversionRunner::ConversionRunner(std::function<void()> wake) : wake_(std::move(wake)) {}

ConversionRunner::~ConversionRunner() {
  std::list<std::unique_ptr<Job>> jobs;
  {
    const std::lock_guard lock(mutex_);
    for (auto& job : jobs_)
      job->thread.request_stop();
    jobs.swap(jobs_);
  }
  jobs.clear();  // joins every thread, outside the lock they need to end
}

void ConversionRunner::Start(int id, Conversion conversion,
                             std::function<void(std::uint64_t)> afterBlock) {
  auto job = std::make_unique<Job>();
  job->id = id;
  job->conversion = std::move(conversion);
  job->progress.afterBlock = std::move(afterBlock);
  Job* raw = job.get();
  const std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  raw->thread = std::jthread([this, raw](std::stop_token stop) {
    ConversionResult result = Convert(raw->conversion, raw->progress, stop);
    {
      const std::lock_guard inner(mutex_);
      raw->result = std::move(result);
      raw->ended = true;
      endedOrder_.push_back(raw->id);
    }
    if (wake_) wake_();
  });
}

std::vector<ConversionRunner::Running> ConversionRunner::Progress() const {
  const std::lock_guard lock(mutex_);
  std::vector<Running> running;
  for (const auto& job : jobs_) {
    if (job->ended) continue;
    running.push_back({job->id, job->progress.position.load(std::memory_order_relaxed),
                       job->progress.length.load(std::memory_order_relaxed),
                       job->progress.bytesPerSecond.load(std::memory_order_relaxed)});
  }
  return running;
}

std::vector<ConversionRunner::Finished> ConversionRunner::TakeFinished() {
  std::vector<std::unique_ptr<Job>> ended;
  std::vector<int> order;
  {
    const std::lock_guard lock(mutex_);
    order.swap(endedOrder_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if ((*it)->ended) {
        ended.push_back(std::move(*it));
        it = jobs_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::vector<Finished> finished;
  for (int id : order) {
    auto it =
        std::find_if(ended.begin(), ended.end(), [id](const auto& j) { return j && j->id == id; });
    if (it == ended.end()) continue;
    (*it)->thread.join();
    finished.push_back({id, std::move((*it)->result)});
    it->reset();
  }
  return finished;
}

std::size_t ConversionRunner::Count() const {
  const std::lock_guard lock(mutex_);
  return jobs_.size();
}

void ConversionRunner::StopAll() {
  const std::lock_guard lock(mutex_);
  for (auto& job : jobs_)
    job->thread.request_stop();
}

}  // namespace sonvia::convert
