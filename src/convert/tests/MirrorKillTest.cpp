/*
 * Puts mirror runs through kills and parallel shares, then checks the mirror and its record files.
 * The kill test takes the snapshot of an uninterrupted run as the expected result; from copies of
 * the starting mirror it then kills child processes with SIGKILL, and an ordinary run has to reach
 * that same snapshot. The share test forks four runs over one library and expects a whole run
 * afterwards to find nothing left. The runs under test get their own processes because a killed
 * process runs no destructors.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "MirrorFixture.h"
#include "RunProgram.h"

namespace sonvia::convert::test {
namespace {

using Kind = MirrorActionKind;
using Clock = std::chrono::steady_clock;

// Runs body in a child process (exit status: what body returns).
pid_t Child(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

// Folds the child's end into one number as a shell does: an exit code as it is, a signal as 128
// plus its number, so SIGKILL (9) gives 137. -1 means the wait itself failed.
int ExitStatus(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class MirrorKillTest : public MirrorTest {
 protected:
  // Three albums of four tracks and a cover make 15 files. Odd tracks come from a.mp3, even ones
  // from b.mp3, so giving track 3 the sound of b.mp3 later really changes its content.
  void MakeLibrary() {
    for (int album = 1; album <= 3; ++album) {
      const std::string folder = "Album " + std::to_string(album) + "/";
      for (int track = 1; track <= 4; ++track)
        AddSource(folder + std::to_string(track) + ".mp3", track % 2 ? "a.mp3" : "b.mp3");
      AddFile(folder + "cover.jpg", "cover " + std::to_string(album));
    }
  }
  // The changes of a second run: retagged, new sound, gone, added, a new cover.
  void ChangeLibrary() {
    SetTitle(Lib("Album 1/1.mp3"), "Neu eins");
    SetTitle(Lib("Album 2/2.mp3"), "Neu zwei");
    AddSource("Album 1/3.mp3", "b.mp3");
    fs::remove(Lib("Album 3/4.mp3"));
    AddSource("Album 4/1.mp3");
    AddFile("Album 2/cover.jpg", "another cover");
  }

  // The record says exactly what the mirror holds: no work left, every output as recorded.
  void ExpectRecordMatchesFiles(const std::string& mirror) {
    auto opened = MirrorRecord::Open(mirror + "/.sonvia-mirror.sqlite", false);
    ASSERT_TRUE(opened.record);
    std::vector<MirrorEntry> entries;
    std::vector<MirrorWork> work;
    ASSERT_TRUE(opened.record->LoadEntries(entries).ok());
    ASSERT_TRUE(opened.record->LoadWork(work).ok());
    EXPECT_TRUE(work.empty());
    for (const MirrorEntry& e : entries) {
      const auto stamp = MirrorStampOf(mirror + "/" + e.output);
      ASSERT_TRUE(stamp) << e.output;
      EXPECT_TRUE(SameOutputStamp(*stamp, e.outputStamp)) << e.output;
    }
  }

  // From a copy of the mirror before (times kept), a run killed after a random time, then a
  // normal run: the mirror must be the one of the uninterrupted run.
  void KillRepeatedly(const std::string& before, const RunSetup& setup,
                      const std::map<std::string, std::string>& expected, Clock::duration span,
                      std::mt19937& random) {
    const std::string work = dir_.File("work");
    RunSetup here = setup;
    here.mirror = work;
    std::uniform_int_distribution<long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(span).count());
    for (int round = 0; round < 10; ++round) {
      // cp -a makes work itself the copy only while work does not exist; otherwise the copy would
      // land inside it as a subfolder.
      fs::remove_all(work);
      ASSERT_EQ(sonvia::test::RunProgram("cp", {"-a", before, work}).exitCode, 0);
      const long us = delay(random);
      const pid_t pid = Child([this, &here] { return Run(here).error.empty() ? 0 : 1; });
      std::this_thread::sleep_for(std::chrono::microseconds(us));
      ::kill(pid, SIGKILL);
      // Reaping the child first ensures that the killed run is gone before the next one opens the
      // same mirror. Status 0 is accepted too: after a long delay the child may have finished
      // before the signal.
      const int status = ExitStatus(pid);
      ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
      const RunOutcome after = Run(here);
      ASSERT_EQ(after.error, "") << "round " << round << ", killed after " << us << " µs";
      ASSERT_EQ(Snapshot(work), expected) << "round " << round << ", killed after " << us << " µs";
      ExpectRecordMatchesFiles(work);
    }
  }
};

TEST_F(MirrorKillTest, AKillAtAnyMomentEndsInTheMirrorOfAnUninterruptedRun) {
  // A fresh seed reaches other moments in each test run; the trace prints it on failure so that
  // the same delays can be drawn again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  MakeLibrary();
  const std::string empty = dir_.File("empty");
  fs::create_directories(empty);

  RunSetup setup;
  setup.options.prune = true;
  setup.mirror = mirror_;
  auto start = Clock::now();
  ASSERT_EQ(Run(setup).error, "");
  const auto first = Snapshot();
  KillRepeatedly(empty, setup, first, Clock::now() - start, random);

  const std::string before = dir_.File("before");
  ASSERT_EQ(sonvia::test::RunProgram("cp", {"-a", mirror_, before}).exitCode, 0);
  ChangeLibrary();
  start = Clock::now();
  const RunOutcome second = Run(setup);
  ASSERT_EQ(second.error, "");
  // Proves that ChangeLibrary caused the work meant to be interrupted: two new titles and one
  // track gone.
  ASSERT_EQ(second.plan.Count(Kind::Retag), 2);
  ASSERT_EQ(second.plan.Count(Kind::Remove), 1);
  KillRepeatedly(before, setup, Snapshot(), Clock::now() - start, random);
}

TEST_F(MirrorKillTest, FourSharesAtOnceThenAWholeRunFindsNothingToDo) {
  int sources = 0;
  for (int folder = 0; folder < 8; ++folder) {
    for (int track = 0; track < 5; ++track, ++sources)
      AddSource("F" + std::to_string(folder) + "/" + std::to_string(track) + ".mp3");
    AddFile("F" + std::to_string(folder) + "/folder.jpg", "picture");
  }
  std::vector<pid_t> shares;
  // All four children are started before the first wait, so their runs can overlap on the same
  // mirror.
  for (int k = 1; k <= 4; ++k) {
    shares.push_back(Child([this, k] {
      RunSetup setup;
      setup.shard = {k, 4};
      const RunOutcome run = Run(setup);
      return run.error.empty() && run.leftAlone == 0 ? 0 : 1;
    }));
  }
  for (const pid_t pid : shares)
    EXPECT_EQ(ExitStatus(pid), 0);

  const RunOutcome whole = Run();
  ASSERT_EQ(whole.error, "");
  // 8 folders of 5 tracks give 40 sources, and 8 pictures make it 48. As the plan holds exactly 48
  // actions, nothing but skips is in it.
  EXPECT_EQ(whole.plan.Count(Kind::Skip), sources + 8);
  EXPECT_EQ(whole.plan.actions.size(), static_cast<std::size_t>(sources + 8));
  EXPECT_EQ(whole.plan.sourcesRead, 0);
  EXPECT_EQ(whole.encoded, 0);
  for (int k = 1; k <= 4; ++k) {
    auto opened = MirrorRecord::Open(Mir(MirrorRecordName({k, 4})), false);
    ASSERT_TRUE(opened.record) << k;
    std::vector<MirrorEntry> entries;
    ASSERT_TRUE(opened.record->LoadEntries(entries).ok());
    EXPECT_FALSE(entries.empty());
    for (const MirrorEntry& e : entries)
      EXPECT_EQ(ShareOf(e.source, 4), k) << e.source;
  }

  // A share prunes only its own orphans.
  int ownGone = 0;
  for (int folder = 0; folder < 8; ++folder) {
    const std::string rel = "F" + std::to_string(folder) + "/0.mp3";
    fs::remove(Lib(rel));
    // The comparison adds 1 for each removed source that falls to share 2. The rest must survive
    // its pruning and show up as orphans in the whole run.
    ownGone += ShareOf(rel, 4) == 2;
  }
  RunSetup prune;
  prune.shard = {2, 4};
  prune.options.prune = true;
  EXPECT_EQ(Run(prune).plan.Count(Kind::Remove), ownGone);
  EXPECT_EQ(Run().plan.Count(Kind::Orphan), 8 - ownGone);
}

}  // namespace
}  // namespace sonvia::convert::test
