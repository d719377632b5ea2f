// Two runs of sonvia-convert into one folder at the same time.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "CliFixture.h"

namespace sonvia::cli::test {
namespace {

namespace fs = std::filesystem;

// Two runs, each with a source tagged "Same"/"Name", both named before either commits: one
// output, holding the audio of the one source that was deleted; the other source stays.
TEST_F(CliTest, TwoRunsIntoOneFolderNeverLoseASource) {
  for (const std::string mode : {"--skip-existing", "--existing=replace"}) {
    SCOPED_TRACE(mode);
    fs::remove_all(Path("out"));
    fs::remove_all(stubs_.File("pids"));
    fs::remove(stubs_.File("go"));
    AddGatedStub("lame", "/usr/bin/lame");
    const std::string shortOne =
        Tone("a/one.flac", 1, {"-metadata", "artist=Same", "-metadata", "title=Name"});
    const std::string longOne =
        Tone("b/two.flac", 2, {"-metadata", "artist=Same", "-metadata", "title=Name"});
    RunResult first, second;
    std::thread a([&] {
      first = Convert({shortOne, "-f", "mp3", "-o", "out", "--delete-source", mode});
    });
    std::thread b([&] {
      second = Convert({longOne, "-f", "mp3", "-o", "out", "--delete-source", mode});
    });
    ASSERT_TRUE(WaitUntil([&] { return StubPids().size() == 2; })) << "both encoders started";
    OpenGate();
    a.join();
    b.join();
    EXPECT_EQ(FilesUnder(Path("out")), (std::vector<std::string>{"Same - Name.mp3"}));
    const bool shortGone = !fs::exists(shortOne);
    const bool longGone = !fs::exists(longOne);
    ASSERT_NE(shortGone, longGone) << "exactly one source was converted and deleted";
    const double seconds = sonvia::test::DecodedSeconds(Path("out/Same - Name.mp3"));
    EXPECT_NEAR(seconds, shortGone ? 1.0 : 2.0, 0.1) << "the output is the deleted source's";
    const RunResult& lost = shortGone ? second : first;
    if (mode == "--skip-existing") {
      EXPECT_EQ(lost.exitCode, 0) << lost.err;
    } else {
      EXPECT_EQ(lost.exitCode, 1);
      EXPECT_TRUE(Contains(lost.err, "ist inzwischen von einem anderen Programm angelegt worden"))
          << lost.err;
    }
  }
}

}  // namespace
}  // namespace sonvia::cli::test
