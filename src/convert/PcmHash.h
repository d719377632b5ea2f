#pragma once

#include <xxhash.h>

#include <cstddef>
#include <memory>
#include <string>

#include "FfmpegPtr.h"

namespace sonvia::convert {

// A 128-bit hash (XXH3) of PCM bytes, fed block by block: what a lossless output is checked
// by, fast enough to run beside the encoder.
class PcmHash {
 public:
  PcmHash();
  void Add(const void* data, std::size_t size);
  // The 16 bytes of the hash of everything added; empty when it could not be set up.
  std::string Digest();

 private:
  struct StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
  };
  std::unique_ptr<XXH3_state_t, StateDeleter> state_;
  bool ok_ = false;
};

// The MD5 of bytes fed block by block (a FLAC file's stream info holds that of its samples).
class PcmMd5 {
 public:
  PcmMd5();
  void Add(const void* data, std::size_t size);
  // The 16 bytes of the MD5; empty when it could not be set up.
  std::string Digest();

 private:
  ff::Md5 state_;
};

}  // namespace sonvia::convert
