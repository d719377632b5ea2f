/*
 * Keeps a byte mark and a thread-time deadline, which FFmpeg's interrupt callback compares with
 * the current readings while it reads.
 */
#include "ReadBudget.h"

#include <time.h>

namespace sonvia {
namespace {
std::int64_t BytesRead(const AVFormatContext* format) {
  return format != nullptr && format->pb != nullptr ? format->pb->bytes_read : 0;
}

std::chrono::nanoseconds ThreadTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}
}  // namespace

void ReadBudget::Watch(AVFormatContext* format) {
  format_ = format;
  mark_ = BytesRead(format);
  deadline_ = ThreadTime() + kFirstSoundTime;
  soundSeen_ = false;
  exceeded_ = false;
  // FFmpeg keeps this pointer, so the budget must outlive the reading of format.
  if (format != nullptr) format->interrupt_callback = {&ReadBudget::Interrupt, this};
}

void ReadBudget::SoundArrived() {
  mark_ = BytesRead(format_);
  soundSeen_ = true;
}

int ReadBudget::Interrupt(void* self) {
  return static_cast<ReadBudget*>(self)->Exceeded() ? 1 : 0;
}

bool ReadBudget::Exceeded() {
  // Once set, the result stays until the next Watch, even if SoundArrived moves the mark.
  if (!exceeded_) {
    exceeded_ = BytesRead(format_) - mark_ > kBytesWithoutSound ||
                (!soundSeen_ && ThreadTime() > deadline_);
  }
  return exceeded_;
}

}  // namespace sonvia
