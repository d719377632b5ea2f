/*
 * Wraps two incremental digests, XXH3 and MD5, behind the same Add and Digest calls. A failed
 * setup does not throw: later calls do nothing and Digest returns an empty string, which callers
 * must treat as no hash.
 */
#include "PcmHash.h"

#include <array>
#include <cstdint>

namespace sonvia::convert {

PcmHash::PcmHash() : state_(XXH3_createState()) {
  ok_ = state_ && XXH3_128bits_reset(state_.get()) == XXH_OK;
}

void PcmHash::Add(const void* data, std::size_t size) {
  // One failed update clears ok_ for good, so a hash with a gap is never returned.
  if (ok_ && size > 0) ok_ = XXH3_128bits_update(state_.get(), data, size) == XXH_OK;
}

std::string PcmHash::Digest() {
  if (!ok_) return {};
  XXH128_canonical_t canonical;
  // The canonical form has a fixed byte order, independent of the machine's.
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_.get()));
  return std::string(reinterpret_cast<const char*>(canonical.digest), sizeof(canonical.digest));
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
  // Finalising pads and alters the state, so Digest is good for one call only.
  av_md5_final(state_.get(), digest.data());
  return std::string(digest.begin(), digest.end());
}

}  // namespace sonvia::convert
