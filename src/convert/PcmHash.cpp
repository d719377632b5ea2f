#include "PcmHash.h"

#include <array>
#include <cstdint>

namespace sonvia::convert {

PcmHash::PcmHash() : state_(av_murmur3_alloc()) {
  if (state_) av_murmur3_init(state_.get());
}

void PcmHash::Add(const void* data, std::size_t size) {
  if (state_ && size > 0)
    av_murmur3_update(state_.get(), static_cast<const std::uint8_t*>(data), size);
}

std::string PcmHash::Digest() {
  if (!state_) return {};
  std::array<std::uint8_t, 16> digest{};
  av_murmur3_final(state_.get(), digest.data());
  return std::string(digest.begin(), digest.end());
}

PcmMd5::PcmMd5() : state_(av_md5_alloc()) {
  if (state_) av_md5_init(state_.get());
}

void PcmMd5::Add(const void* data, std::size_t size) {
  if (state_ && size > 0) av_md5_update(state_.get(), static_cast<const std::uint8_t*>(data), size);
}

std::string PcmMd5::Digest() {
  if (!state_) return {};
  std::array<std::uint8_t, 16> digest{};
  av_md5_final(state_.get(), digest.data());
  return std::string(digest.begin(), digest.end());
}

}  // namespace sonvia::convert
