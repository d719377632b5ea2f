#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace sonvia {

// The next handle value of the audio layer: never 0, shared by all registries.
std::uint32_t NextHandleValue();

// Objects owned under 32-bit handles; 0 is never a handle. The registry itself may be used from
// several threads; an object found is used by one caller at a time.
template <typename T>
class HandleRegistry {
 public:
  // The new object's handle, or 0 for a null object.
  std::uint32_t Add(std::unique_ptr<T> object) {
    if (!object) return 0;
    const std::lock_guard lock(mutex_);
    std::uint32_t handle = NextHandleValue();
    while (objects_.count(handle) != 0)
      handle = NextHandleValue();
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  // Null for an unknown handle.
  T* Find(std::uint32_t handle) const {
    const std::lock_guard lock(mutex_);
    const auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second.get();
  }

  // Removes the object and hands it over; null for an unknown handle.
  std::unique_ptr<T> Take(std::uint32_t handle) {
    const std::lock_guard lock(mutex_);
    const auto it = objects_.find(handle);
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

  void Clear() {
    std::map<std::uint32_t, std::unique_ptr<T>> gone;
    const std::lock_guard lock(mutex_);
    gone.swap(objects_);
  }
  std::size_t size() const {
    const std::lock_guard lock(mutex_);
    return objects_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::unique_ptr<T>> objects_;
};

}  // namespace sonvia
