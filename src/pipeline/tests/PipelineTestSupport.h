#pragma once

#include <cstdint>
#include <string>

#include "DecodeStream.h"

// Helpers for the audio layer's tests: its sample files, pulling streams, checking results.
namespace sonvia::test {

// A file of testdata/pipeline.
std::string TestData(const std::string& name);

// Pulls the stream to its end in blocks of blockSize bytes. ok is false when a block shorter
// than blockSize came before the end.
struct Pulled {
  std::string bytes;
  bool ok = true;
};
Pulled PullAll(DecodeStream& stream, std::size_t blockSize = 10000);

// Dominant frequency of the first channel of interleaved 16-bit PCM, from its zero crossings.
double ZeroCrossingFrequency(const std::string& pcm, int channels, int rate);

// Number of open file descriptors of this process.
int OpenFdCount();

}  // namespace sonvia::test
