#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace sonvia {

// The next handle value of the audio layer: never 0, shared by all registries.
std::uint32_t NextHandleValue();

// Objects owned under 32-bit handles; 0 is never a handle.
template <typename T>
class HandleRegistry {
 public:
  // The new object's handle, or 0 for a null object.
  std::uint32_t Add(std::unique_ptr<T> object) {
    if (!object) return 0;
    std::uint32_t handle = NextHandleValue();
    while (objects_.count(handle) != 0)
      handle = NextHandleValue();
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  // Null for an unknown handle.
  T* Find(std::uint32_t handle) const {
    const auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second.get();
  }

  // Removes the object and hands it over; null for an unknown handle.
  std::unique_ptr<T> Take(std::uint32_t handle) {
    const auto it = objects_.find(handle);
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

  void Clear() { objects_.clear(); }
  std::size_t size() const { return objects_.size(); }

 private:
  std::map<std::uint32_t, std::unique_ptr<T>> objects_;
};

}  // namespace sonvia
