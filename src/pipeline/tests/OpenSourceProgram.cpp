// Opens a source with the audio layer and pulls it to its end, so that a test can measure
// what that costs in a process of its own. Exit status: the OpenFailure when it did not open,
// 4 when the stream ended as failed, 0 when it was decoded whole.
#include <cstdint>
#include <vector>

#include "DecodeStream.h"

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  sonvia::OpenedStream opened = sonvia::DecodeStream::Open(argv[1]);
  if (!opened.stream) return static_cast<int>(opened.failure);
  std::vector<std::uint8_t> block(1 << 16);
  while (opened.stream->active())
    opened.stream->Read(block.data(), block.size());
  return opened.stream->failed() ? 4 : 0;
}
