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

namespace sonvia::cli::test {
namespace {

// A batch split over two calls, each with a source tagged alike: what the second call does with
// the first call's output, by --existing.
TEST_F(CliTest, ExistingOutputsOfAnEarlierCallAreTreatedAsAsked) {
  const std::string first =
      Tone("a/one.flac", 0.5, {"-metadata", "artist=A", "-metadata", "title=B"});
  const std::string second =
      Tone("b/two.flac", 1.0, {"-metadata", "artist=A", "-metadata", "title=B"});
  struct Case {
    const char* mode;
    int exitCode;
    std::vector<std::string> files;
    double seconds;  // of "A - B.wav" afterwards
  };
  const Case cases[] = {
      {"replace", 0, {"A - B.wav"}, 1.0},
      {"skip", 0, {"A - B.wav"}, 0.5},
      {"number", 0, {"A - B (2).wav", "A - B.wav"}, 0.5},
      {"fail", 1, {"A - B.wav"}, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::remove_all(Path("out"));
    ASSERT_EQ(Convert({first, "-f", "wav", "-o", "out"}).exitCode, 0);
    const RunResult r = Convert({second, "-f", "wav", "-o", "out", "--existing", c.mode});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(FilesUnder(Path("out")), c.files);
    EXPECT_NEAR(sonvia::test::DecodedSeconds(Path("out/A - B.wav")), c.seconds, 0.05);
    if (std::string(c.mode) == "fail") {
      EXPECT_TRUE(Contains(
          r.err, "Die Ausgabedatei \"" + Path("out/A - B.wav") + "\" ist schon vorhanden."))
          << r.err;
    }
  }
}

}  // namespace
}  // namespace sonvia::cli::test
