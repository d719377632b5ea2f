#include "Conversion.h"

#include <algorithm>
#include <thread>

namespace sonvia::convert {

int DecoderThreadsFor(int atOnce) {
  // Read once: each call asks the system.
  static const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  return std::clamp(cores / std::max(1, atOnce), 1, 4);
}

}  // namespace sonvia::convert
