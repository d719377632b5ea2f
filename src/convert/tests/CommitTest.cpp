#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "Batch.h"
#include "CoreFixture.h"
#include "DiskSync.h"
#include "FfmpegTools.h"
#include "TempOutput.h"

namespace sonvia::convert::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::ReadText;
using sonvia::test::WriteFile;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Fill(const TempOutput& t, const std::string& text) {
  std::ofstream(t.path(), std::ios::binary | std::ios::trunc) << text;
}

class CommitTest : public CoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool unnamed() const { return GetParam(); }
  TempOutput Make(const std::string& name) {
    int error = 0;
    auto t = TempOutput::Create(dir_.File(name), unnamed(), &error);
    EXPECT_TRUE(t.has_value()) << error;
    return std::move(*t);
  }
};

// Until it is complete an output stands under no name of its own; then it takes its name, and
// never that of a file that appeared meanwhile.
TEST_P(CommitTest, AnOutputTakesItsNameOnlyWhereNothingAppeared) {
  TempOutput t = Make("a.mp3");
  Fill(t, "sound");
  EXPECT_EQ(t.unnamed(), unnamed());
  const auto whileWriting = Names(dir_.path());
  EXPECT_EQ(whileWriting.size(), unnamed() ? 0u : 1u);
  ASSERT_TRUE(WriteFile(dir_.File("a.mp3"), "another program's"));
  const auto refused = t.Commit(dir_.File("a.mp3"), std::nullopt, true, true);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, EEXIST);
  EXPECT_EQ(ReadText(dir_.File("a.mp3")), "another program's");
  const auto done = t.Commit(dir_.File("b.mp3"), std::nullopt, true, true);
  ASSERT_TRUE(done.ok) << done.error;
  EXPECT_EQ(ReadText(dir_.File("b.mp3")), "sound");
  EXPECT_EQ(done.identity, LinkIdentityOf(dir_.File("b.mp3")));
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"a.mp3", "b.mp3"}));
}

// Replacing replaces only the very file that stood there when the entry was named.
TEST_P(CommitTest, OnlyTheExpectedFileIsReplaced) {
  ASSERT_TRUE(WriteFile(dir_.File("a.mp3"), "old output"));
  const auto expected = LinkIdentityOf(dir_.File("a.mp3"));
  // Another process put a file of its own in its place meanwhile.
  ASSERT_TRUE(WriteFile(dir_.File("theirs"), "their output"));
  fs::rename(dir_.File("theirs"), dir_.File("a.mp3"));
  TempOutput t = Make("a.mp3");
  Fill(t, "sound");
  const auto refused = t.Commit(dir_.File("a.mp3"), expected, true, true);
  EXPECT_EQ(refused.error, EEXIST);
  EXPECT_EQ(ReadText(dir_.File("a.mp3")), "their output");
  t.Remove();
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"a.mp3"});

  TempOutput u = Make("a.mp3");
  Fill(u, "sound");
  const auto done = u.Commit(dir_.File("a.mp3"), LinkIdentityOf(dir_.File("a.mp3")), true, true);
  ASSERT_TRUE(done.ok) << done.error;
  EXPECT_EQ(ReadText(dir_.File("a.mp3")), "sound");
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"a.mp3"});
}

// A folder moved during the conversion keeps nothing of it, and the output is not committed
// into the folder's new place.
TEST_P(CommitTest, AMovedFolderKeepsNothingOfOurs) {
  fs::create_directories(dir_.File("out"));
  TempOutput t = Make("out/a.mp3");
  Fill(t, "sound");
  fs::rename(dir_.File("out"), dir_.File("moved"));
  const auto c = t.Commit(dir_.File("out/a.mp3"), std::nullopt, true, true);
  EXPECT_EQ(c.error, ENOENT);
  EXPECT_TRUE(t.Remove());
  EXPECT_TRUE(Names(dir_.File("moved")).empty());
}

INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, CommitTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Unnamed" : "Named"; });

class StaleTempTest : public CoreTest {};

// A killed run's temporary file is removed by the next batch into its folder; a running
// process's, another machine's and files not named by us stay.
TEST_F(StaleTempTest, OnlyTheTemporaryFilesOfGoneProcessesOfThisMachineAreRemoved) {
  int error = 0;
  auto mine = TempOutput::Create(dir_.File("x.mp3"), false, &error);
  ASSERT_TRUE(mine);
  const std::string myName = fs::path(mine->path()).filename().string();
  // The name of a process that has ended: ours with another process id.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string pidPart = "-" + std::to_string(::getpid()) + "-";
  std::string gone = myName;
  gone.replace(gone.find(pidPart), pidPart.size(), "-" + std::to_string(child) + "-");
  std::string otherMachine = gone;
  otherMachine.replace(8, 8, "ffffffff");
  const std::string running = ".sonvia-" + myName.substr(8, 18) + "1-abcdef.mp3";  // init runs
  for (const std::string& name :
       {gone, otherMachine, running, std::string(".sonvia-55b40-98e0c1.mp3"),
        std::string("song.mp3")}) {
    ASSERT_TRUE(WriteFile(dir_.File(name), "x")) << name;
  }
  EXPECT_EQ(RemoveStaleTempFiles(dir_.path()), 1);
  const auto left = Names(dir_.path());
  EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0);
  for (const std::string& name : {myName, otherMachine, running,
                                  std::string(".sonvia-55b40-98e0c1.mp3"), std::string("song.mp3")})
    EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << name;
}

class SyncTest : public CoreTest, public BatchFrontEnd {
 protected:
  void FewTags(int) override {}
  void Started(int, const std::string&) override {}
  void Ended(int, const EntryResult& r) override { result_ = r; }
  void BatchEnded(const BatchSummary&) override {}
  void Wake() override {}

  EntryResult result_;
};

// With "delete after converting", the output's data and name are on the disk before its source
// is deleted, and the source's deletion is made durable too.
TEST_F(SyncTest, TheOutputIsOnTheDiskBeforeTheSourceGoes) {
  const std::string source = dir_.File("in/a.flac");
  fs::create_directories(dir_.File("in"));
  fs::create_directories(dir_.File("out"));
  ASSERT_TRUE(sonvia::test::Ffmpeg(sonvia::test::Tone(440, 44100, 0.3), source));
  std::mutex mutex;
  std::vector<std::pair<SyncStep, std::string>> steps;
  ObserveSyncForTests([&](SyncStep step, const std::string& path) {
    const std::lock_guard lock(mutex);
    steps.emplace_back(step, path);
  });
  for (OutputFormat format : {OutputFormat::Wav, OutputFormat::Mp3}) {
    SCOPED_TRACE(static_cast<int>(format));
    steps.clear();
    ASSERT_TRUE(fs::exists(source) ||
                sonvia::test::Ffmpeg(sonvia::test::Tone(440, 44100, 0.3), source));
    BatchOptions o;
    o.format = format;
    o.encoder = Usual();
    o.outDir = dir_.File("out");
    o.naming.byMask = false;
    o.deleteSource = true;
    Batch batch(o, *this);
    batch.Add({source, {}, TagRow{}});
    batch.Start();
    for (int i = 0; i < 3000 && !batch.Done(); ++i) {
      batch.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(batch.Done());
    ASSERT_TRUE(result_.sourceDeleted) << result_.reason;
    const std::lock_guard lock(mutex);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].first, SyncStep::File);
    EXPECT_EQ(steps[1], std::make_pair(SyncStep::Folder, dir_.File("out")));
    EXPECT_EQ(steps[2], std::make_pair(SyncStep::Deleted, source));
    EXPECT_EQ(steps[3].first, SyncStep::Folder);
    EXPECT_EQ(fs::path(steps[3].second), fs::canonical(dir_.File("in")));
  }
  ObserveSyncForTests({});
}

}  // namespace
}  // namespace sonvia::convert::test
