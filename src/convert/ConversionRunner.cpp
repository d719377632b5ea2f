/*
 * Runs conversions on worker threads that are added only as demand grows. A conversion becomes a
 * Job owned by jobs_ and queued by pointer in waiting_; a worker pops it, converts it with the
 * lock released, stores the result and calls wake_, after which the caller collects it. One mutex
 * guards the lists, the idle count and the ended flags, while progress is read through atomics. A
 * Job leaves jobs_ only once it has ended, which keeps the workers' raw pointers valid.
 */
#include "ConversionRunner.h"

#include <algorithm>
#include <exception>
#include <stop_token>
#include <system_error>

#include "ConversionProgress.h"
#include "Convert.h"

namespace sonvia::convert {
namespace {

// The system may report 0 cores when it cannot tell, so at least one worker is allowed.
std::size_t WorkersFor(int wanted) {
  if (wanted > 0) return static_cast<std::size_t>(wanted);
  return std::max(1u, std::thread::hardware_concurrency());
}

ConversionResult FailedWith(std::string reason) {
  ConversionResult r;
  r.outcome = Outcome::Failed;
  r.reason = std::move(reason);
  return r;
}

// Whatever a conversion throws ends it as a failure with a reason, never the program.
ConversionResult Guarded(const Conversion& c, ConversionProgress& progress, std::stop_token stop) {
  // bad_alloc derives from std::exception, so its handler has to come first to give its own text.
  try {
    return Convert(c, progress, std::move(stop));
  } catch (const std::bad_alloc&) {
    return FailedWith("Nicht genug Arbeitsspeicher für diese Konvertierung.");
  } catch (const std::exception& e) {
    return FailedWith(std::string("Interner Fehler bei der Konvertierung: ") + e.what());
  } catch (...) {
    return FailedWith("Interner Fehler bei der Konvertierung.");
  }
}

}  // namespace

struct ConversionRunner::Job {
  int id = 0;
  Conversion conversion;
  ConversionProgress progress;
  std::stop_source stop;
  bool ended = false;  // guarded by the runner's mutex
  ConversionResult result;
};

ConversionRunner::ConversionRunner(int workers, std::function<void()> wake,
                                   std::function<bool()> mayStartThread)
    : maxWorkers_(WorkersFor(workers)),
      wake_(std::move(wake)),
      mayStartThread_(std::move(mayStartThread)) {}

ConversionRunner::~ConversionRunner() {
  // Jobs are stopped before the workers: a worker leaves only when the queue is empty, so queued
  // jobs still pass through it and end as cancelled, calling wake_ as they do.
  StopAll();
  for (auto& worker : workers_)
    worker.request_stop();
  ready_.notify_all();
  workers_.clear();  // joins every worker, outside the lock they need to end
}

void ConversionRunner::AddWorkerLocked() {
  if (mayStartThread_ && !mayStartThread_()) return;
  try {
    workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
  } catch (const std::system_error&) {
    // No thread could be started: the waiting conversions go to the workers there are.
  }
}

void ConversionRunner::EndLocked(Job& job, ConversionResult result) {
  job.result = std::move(result);
  job.ended = true;
  endedOrder_.push_back(job.id);
}

void ConversionRunner::Start(int id, Conversion conversion, ConversionHooks hooks) {
  auto job = std::make_unique<Job>();
  job->id = id;
  job->conversion = std::move(conversion);
  // Hooks are set before the job is queued, since its worker reads them without the lock.
  job->progress.afterBlock = std::move(hooks.afterBlock);
  job->progress.afterWrite = std::move(hooks.afterWrite);
  bool failed = false;
  {
    const std::lock_guard lock(mutex_);
    Job* raw = job.get();
    jobs_.push_back(std::move(job));
    // The new job is not yet in waiting_. With 1 idle and 0 waiting, that worker will take it;
    // with 1 idle and 1 waiting, the idle one is spoken for and another thread is added, up to
    // maxWorkers_.
    if (idle_ <= waiting_.size() && workers_.size() < maxWorkers_) AddWorkerLocked();
    if (workers_.empty()) {
      EndLocked(*raw, FailedWith("Für die Konvertierung kann kein Thread gestartet werden."));
      failed = true;
    } else {
      waiting_.push_back(raw);
    }
  }
  // Called outside the lock, so that wake_ may call the runner; here it runs on the caller's own
  // thread.
  if (failed) {
    if (wake_) wake_();
    return;
  }
  ready_.notify_one();
}

void ConversionRunner::Work(const std::stop_token& poolStop) {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    // Returns on a pool stop too, even with jobs still queued; those are worked off first.
    ready_.wait(lock, poolStop, [this] { return !waiting_.empty(); });
    --idle_;
    if (waiting_.empty()) return;  // the pool is stopping
    Job* job = waiting_.front();
    waiting_.pop_front();
    ConversionResult result;
    if (job->stop.stop_requested()) {
      result.outcome = Outcome::Cancelled;
    } else {
      lock.unlock();
      result = Guarded(job->conversion, job->progress, job->stop.get_token());
      lock.lock();
    }
    EndLocked(*job, std::move(result));
    // Once the lock is released the caller may take and destroy the job, so it is not touched
    // again.
    if (wake_) {
      lock.unlock();
      wake_();
      lock.lock();
    }
  }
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
    // Order and jobs are taken under one lock so that they match; the jobs are destroyed after it
    // is released.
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
  finished.reserve(order.size());
  for (int id : order) {
    auto it =
        std::find_if(ended.begin(), ended.end(), [id](const auto& j) { return j && j->id == id; });
    if (it == ended.end()) continue;
    finished.push_back({id, std::move((*it)->result)});
    // The emptied slot is passed over by later lookups, so two jobs under one id each yield their
    // result.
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
  // Stop callbacks registered on a job's token run here with mutex_ held and must not call the
  // runner. Jobs started later are unaffected.
  for (auto& job : jobs_)
    job->stop.request_stop();
}

std::size_t ConversionRunner::Threads() const {
  const std::lock_guard lock(mutex_);
  return workers_.size();
}

}  // namespace sonvia::convert
