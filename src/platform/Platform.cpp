#include "Platform.h"

#include <cstdlib>
#include <utility>

namespace sonvia {
namespace {
std::unique_ptr<Platform>& Current() {
  static std::unique_ptr<Platform> current;
  return current;
}
}  // namespace

Platform& platform() {
  auto& p = Current();
  if (!p) std::abort();  // main() or the test main installs one before any window exists
  return *p;
}

std::unique_ptr<Platform> InstallPlatform(std::unique_ptr<Platform> p) {
  return std::exchange(Current(), std::move(p));
}

}  // namespace sonvia
