#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "UniqueFd.h"

namespace sonvia {

// The PCM format announced to an encoder in its WAV header.
struct PcmFormat {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bitsPerSample = 16;
};

// An outside encoder program reading a WAV stream on its standard input. Started directly (no
// shell) with LC_ALL=C.UTF-8; its standard output and error go to /dev/null.
class EncoderProcess {
 public:
  // Null when the command line names no program that could be started. Writes the WAV header
  // (both size fields 0xFFFFFFFF) at once.
  static std::unique_ptr<EncoderProcess> Start(const std::string& commandLine,
                                               const PcmFormat& format);

  EncoderProcess(const EncoderProcess&) = delete;
  EncoderProcess& operator=(const EncoderProcess&) = delete;
  // Stops the encoder if Stop was not called: closes its input and reaps it.
  ~EncoderProcess();

  // Writes all bytes to the encoder. Once a write failed (the encoder stopped reading) further
  // writes are skipped.
  void Write(const void* data, std::size_t size);
  // Closes the input and waits for the encoder. True when it took all the sound and exited 0.
  bool Stop();

  bool failed() const { return failed_; }

 private:
  EncoderProcess(pid_t pid, UniqueFd input) : pid_(pid), input_(std::move(input)) {}

  pid_t pid_ = -1;
  UniqueFd input_;
  bool failed_ = false;
};

}  // namespace sonvia
