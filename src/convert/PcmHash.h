#pragma once

#include <cstddef>
#include <string>

#include "FfmpegPtr.h"

namespace sonvia::convert {

// A 128-bit hash (MurmurHash3) of PCM bytes, fed block by block: what a lossless output is
// checked by, fast enough to run beside the encoder.
class PcmHash {
 public:
  PcmHash();
  void Add(const void* data, std::size_t size);
  // The 16 bytes of the hash of everything added; empty when it could not be set up.
  std::string Digest();

 private:
  ff::Murmur3 state_;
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
