#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "EncoderSettings.h"
#include "Files.h"
#include "TempDir.h"

namespace sonvia::convert::test {

// A temporary folder for sources and outputs, a folder of stub encoders put first on PATH, and
// the project's own encoder programs on PATH after them.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    UseRealEncoders();
  }
  void TearDown() override { ::setenv("PATH", oldPath_.c_str(), 1); }

  void UseRealEncoders() {
    ::setenv("PATH", (std::string(SONVIA_BIN_DIR) + ":" + oldPath_).c_str(), 1);
  }
  // Stub encoders first on PATH.
  void UseStubs() {
    ::setenv("PATH", (stubs_.path() + ":" + SONVIA_BIN_DIR + ":" + oldPath_).c_str(), 1);
  }
  void WriteStub(const std::string& name, const std::string& body) {
    const std::string path = stubs_.File(name);
    sonvia::test::WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }

  // Stereo, 128 kbit/s, the usual qualities.
  static EncoderSettings Usual() {
    EncoderSettings s;
    s.cbMP3Bitrate = 11;
    s.cbMP3Channels = 1;
    s.cbMP3Quality = 5;
    s.JvxSlider2 = 40;
    s.cbOGGChannels = 1;
    s.JvxSlider4 = 100;
    s.cbWMAConstantBitrate = 11;
    s.cbWMAChannels = 1;
    s.cbMP2ConstantBitrate = 9;
    s.cbMP2Channels = 1;
    s.cbAACOutFormat = 2;
    return s;
  }

  sonvia::test::TempDir dir_;
  sonvia::test::TempDir stubs_;
  std::string oldPath_;
};

}  // namespace sonvia::convert::test
