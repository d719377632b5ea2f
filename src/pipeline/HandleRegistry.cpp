#include "HandleRegistry.h"

namespace sonvia {

std::uint32_t NextHandleValue() {
  static std::uint32_t next = 0;
  if (++next == 0) ++next;
  return next;
}

}  // namespace sonvia
