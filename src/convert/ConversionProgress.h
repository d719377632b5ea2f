#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

namespace sonvia::convert {

// Progress of one running conversion, written by its thread and read by any other.
struct ConversionProgress {
  std::atomic<std::uint64_t> position{0};        // decoded bytes so far
  std::atomic<std::uint64_t> length{0};          // decoded bytes in all; 0 when unknown
  std::atomic<std::uint64_t> bytesPerSecond{0};  // of the decoded sound; 0 until it is open
  // Called on the conversion's thread after every block, when set before the conversion
  // starts (tests hold a conversion at a known point with it).
  std::function<void(std::uint64_t position)> afterBlock;
  // Called on the conversion's thread once its writer has finished, before the tag pass and the
  // output check (tests).
  std::function<void(const std::stop_token& stop)> afterWrite;
  // Called on the conversion's thread with the finished output's temporary path just before it
  // is checked, when set (tests damage the output there).
  std::function<void(const std::string& path)> beforeCheck;
};

}  // namespace sonvia::convert
