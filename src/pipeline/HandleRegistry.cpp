/*
 * Draws handle values from one atomic counter, skipping 0 when it wraps.
 */
#include "HandleRegistry.h"

#include <atomic>

namespace sonvia {

std::uint32_t NextHandleValue() {
  static std::atomic<std::uint32_t> next{0};
  std::uint32_t value = ++next;
  while (value == 0)
    value = ++next;
  return value;
}

}  // namespace sonvia
