#pragma once

#include <chrono>
#include <cstdint>

#include "FfmpegPtr.h"

namespace sonvia {

// Bounds what reading a source may cost, whatever it holds: FFmpeg's reading is ended when more
// than kBytesWithoutSound bytes were read since the last decoded sound (a demuxer looking for
// frames buffers what it reads), or when finding the first sound took more than
// kFirstSoundTime of the thread's processor time (time spent waiting for a slow disk or network
// share does not count). Installed as the input's interrupt callback before it is opened.
class ReadBudget {
 public:
  static constexpr std::int64_t kBytesWithoutSound = std::int64_t{64} << 20;
  static constexpr std::chrono::nanoseconds kFirstSoundTime = std::chrono::seconds(5);

  ReadBudget() = default;
  ReadBudget(const ReadBudget&) = delete;
  ReadBudget& operator=(const ReadBudget&) = delete;

  // Watches the reading of format (allocated, not yet opened) from now on; null stops.
  void Watch(AVFormatContext* format);
  // Sound was decoded: the byte count starts again, and the time limit no longer applies.
  void SoundArrived();
  // True once the budget ended the reading.
  bool exceeded() const { return exceeded_; }
  // Looks at the budget now (for reading that FFmpeg's interrupt callback does not see).
  bool Check() { return Exceeded(); }

 private:
  static int Interrupt(void* self);
  bool Exceeded();

  const AVFormatContext* format_ = nullptr;
  std::int64_t mark_ = 0;                // bytes read when sound last came
  std::chrono::nanoseconds deadline_{};  // of the thread's processor time
  bool soundSeen_ = false;
  bool exceeded_ = false;
};

}  // namespace sonvia
