#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonvia {

// Cuts interleaved PCM bytes, written in pieces of any size, into whole sample frames: a
// partial frame is kept until the next bytes complete it. The frames go on to take(data,
// frames) at most maxFrames at a time, until stop() holds.
class PcmFrames {
 public:
  void SetFrameBytes(std::size_t frameBytes) { frameBytes_ = frameBytes; }

  template <typename Take, typename Stop>
  void Feed(const void* data, std::size_t size, int maxFrames, Take take, Stop stop) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!carry_.empty()) {
      const std::size_t part = std::min(frameBytes_ - carry_.size(), size);
      carry_.insert(carry_.end(), bytes, bytes + part);
      bytes += part;
      size -= part;
      if (carry_.size() == frameBytes_) {
        take(carry_.data(), 1);
        carry_.clear();
      }
    }
    const std::size_t frames = size / frameBytes_;
    for (std::size_t done = 0; done < frames && !stop();) {
      const int chunk = static_cast<int>(std::min<std::size_t>(frames - done, maxFrames));
      take(bytes + done * frameBytes_, chunk);
      done += static_cast<std::size_t>(chunk);
    }
    carry_.insert(carry_.end(), bytes + frames * frameBytes_, bytes + size);
  }

 private:
  std::size_t frameBytes_ = 0;
  std::vector<std::uint8_t> carry_;  // a partial frame between writes
};

}  // namespace sonvia
