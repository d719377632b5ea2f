// MirrorRun: a mirror's plan carried out with its conversions on the core's batch, several at
// once, and the sources a front end names itself (the window's list).
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "MirrorFixture.h"
#include "MirrorRun.h"

namespace sonvia::convert::test {
namespace {

using Kind = MirrorActionKind;

// The fixture is itself the run's front end: the callbacks store what they are told in members,
// which the tests read once Run has returned.
class MirrorBatchTest : public MirrorTest, public MirrorFrontEnd {
 protected:
  void Note(const std::string& text) override { notes_.push_back(text); }
  void FewTags(int) override {}
  void Started(int, const std::string&) override {}
  void Ended(int item, const MirrorItemResult& result) override {
    // An item may end only once. Together with the count at the end of Run this shows that each
    // item ended exactly once. ended_ is written without the mutex, so this has to be called on
    // the thread that is in Run.
    EXPECT_FALSE(ended_.contains(item)) << item;
    ended_[item] = result;
  }
  void Wake() override {
    // The flag is set under the lock, so a wake that comes before Run starts to wait is not lost.
    const std::lock_guard lock(mutex_);
    woken_ = true;
    wake_.notify_one();
  }

  // With keepTree and no name mask, the library's "A/1.mp3" becomes "A/1.wav" in the mirror.
  MirrorRunOptions Options() const {
    MirrorRunOptions o;
    o.batch.format = OutputFormat::Wav;
    o.batch.outDir = mirror_;
    o.batch.keepTree = true;
    o.batch.naming.byMask = false;
    o.batch.jobs = 4;
    o.library = library_;
    return o;
  }
  // A whole run; what came of each item. afterPlan: run between the plan and the rest.
  MirrorSummary Run(const MirrorRunOptions& options, const std::function<void()>& afterPlan = {}) {
    // A test may run several times, and item numbers start again; old results would look like
    // items ended twice.
    ended_.clear();
    MirrorRun run(options, *this);
    if (!run.Prepare()) {
      // ASSERT macros cannot be used in a function that returns a value, so the failure is added
      // by hand and an empty summary returned.
      ADD_FAILURE() << run.error();
      return {};
    }
    // The plan is fixed by now but nothing is carried out yet, so changes made here are ones the
    // plan does not know of.
    if (afterPlan) afterPlan();
    run.Start();
    while (true) {
      // Poll comes first, so Done and Busy are asked about the state it leaves. While the run is
      // busy it is polled again at once; otherwise the thread sleeps until a wake, or for 100 ms
      // at most.
      run.Poll();
      if (run.Done()) break;
      if (run.Busy()) continue;
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return woken_; });
      woken_ = false;
    }
    // Kept for the test, since run ends with this function.
    plan_ = run.Plan();
    EXPECT_EQ(static_cast<int>(ended_.size()), run.Count());
    return run.Summary();
  }
  static int Done(const MirrorSummary& s, Kind kind) {
    return s.done[static_cast<std::size_t>(kind)];
  }
  // Reads the record straight from its database in the mirror. Call it only after a run has ended,
  // because it also expects no unfinished work there.
  std::vector<MirrorEntry> Entries() const {
    std::vector<MirrorEntry> entries;
    std::vector<MirrorWork> work;
    auto opened = MirrorRecord::Open(Mir(".sonvia-mirror.sqlite"), false);
    EXPECT_TRUE(opened.record);
    if (!opened.record) return entries;
    EXPECT_TRUE(opened.record->LoadEntries(entries).ok());
    EXPECT_TRUE(opened.record->LoadWork(work).ok());
    EXPECT_TRUE(work.empty()) << "no work is left";
    return entries;
  }

  std::vector<std::string> notes_;
  std::map<int, MirrorItemResult> ended_;
  // The plan of the latest run that got past Prepare.
  MirrorPlan plan_;
  // Guards woken_ only.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

TEST_F(MirrorBatchTest, ConversionsRunAtOnceAndTheNextRunReadsNothing) {
  // Odd numbers get one sound and even ones the other.
  for (int i = 1; i <= 6; ++i)
    AddSource("A/" + std::to_string(i) + ".mp3", i % 2 ? "a.mp3" : "b.mp3");
  AddFile("A/cover.jpg", "jpeg");
  const MirrorSummary first = Run(Options());
  EXPECT_EQ(Done(first, Kind::Convert), 6);
  EXPECT_EQ(Done(first, Kind::Copy), 1);
  // The copied cover counts as converted too: 6 + 1.
  EXPECT_EQ(first.items.converted, 7);
  EXPECT_EQ(first.items.failed, 0);
  // Six tones of 0.4 s make about 2.4 s.
  EXPECT_GT(first.items.audioSeconds, 2.0);
  EXPECT_GT(sonvia::test::DecodedSeconds(Mir("A/6.wav")), 0.3);
  const std::vector<MirrorEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 7u);
  for (const MirrorEntry& e : entries) {
    EXPECT_FALSE(e.audioHash.empty()) << e.source;
    // The recorded stamp must fit the file as it stands now, or the next run could not recognise
    // its own output.
    EXPECT_TRUE(SameOutputStamp(*MirrorStampOf(Mir(e.output)), e.outputStamp)) << e.output;
  }

  // The snapshot leaves out the record files, so only a change to the outputs would show. The
  // sources were dated an hour back when added, so they do not count as just changed and need no
  // second reading.
  const auto made = Snapshot();
  const MirrorSummary second = Run(Options());
  EXPECT_EQ(Done(second, Kind::Skip), 7);
  EXPECT_EQ(second.items.skipped, 7);
  EXPECT_EQ(plan_.sourcesRead, 0) << "the hashes were recorded with the outputs";
  EXPECT_EQ(Snapshot(), made);
}

TEST_F(MirrorBatchTest, GivenSourcesAreOneItemEachInTheirOrder) {
  AddSource("A/1.mp3", "a.mp3", "Eins");
  AddSource("A/2.mp3", "a.mp3", "Zwei");
  AddSource("B/3.mp3", "a.mp3", "Drei");
  AddSource("C/4.mp3", "a.mp3", "Vier");
  ASSERT_EQ(Done(Run(Options()), Kind::Convert), 4);
  // Only the tags change here, which must lead to a retag; the next line swaps the sound under the
  // same title, which must lead to a new conversion.
  SetTitle(Lib("A/2.mp3"), "Zwei neu");
  AddSource("B/3.mp3", "b.mp3", "Drei");
  fs::remove(Lib("C/4.mp3"));  // gone, but not in the list: nothing is planned for it

  MirrorRunOptions window = Options();
  window.batch.keepTree = true;
  // Lies beside the library folder, not in it.
  const std::string elsewhere = dir_.File("elsewhere.mp3");
  fs::copy_file(Sample("a.mp3"), elsewhere);
  // Results are numbered by place in this list, so "A/1.mp3", given twice, is both item 1 and item
  // 3.
  window.sources = std::vector<MirrorSource>{{Lib("B/3.mp3"), library_, std::nullopt},
                                             {Lib("A/1.mp3"), library_, std::nullopt},
                                             {Lib("A/2.mp3"), library_, std::nullopt},
                                             {Lib("A/1.mp3"), library_, std::nullopt},
                                             {elsewhere, dir_.path(), std::nullopt}};
  const MirrorSummary s = Run(window);
  ASSERT_EQ(ended_.size(), 5u);
  EXPECT_EQ(ended_[0].done, Kind::Reconvert);
  EXPECT_EQ(ended_[0].entry.outcome, EntryOutcome::Converted);
  EXPECT_EQ(ended_[1].done, Kind::Skip);
  EXPECT_EQ(ended_[1].entry.outcome, EntryOutcome::Skipped);
  EXPECT_EQ(ended_[2].done, Kind::Retag);
  EXPECT_EQ(ended_[2].entry.outcome, EntryOutcome::Converted);
  EXPECT_EQ(ended_[3].done, Kind::Skip) << "the same source, once";
  EXPECT_EQ(ended_[4].done, Kind::Failed);
  EXPECT_EQ(ended_[4].entry.reason, "Die Datei liegt nicht in der Bibliothek.");
  EXPECT_EQ(s.items.failedEntries, std::vector<int>{4});
  // Five items but three actions: the repeated source shares one, and the file outside the library
  // has none.
  EXPECT_EQ(plan_.actions.size(), 3u);
  EXPECT_TRUE(fs::exists(Mir("C/4.wav")));

  // The record is the whole run's: only the gone source is left to it.
  window.sources.reset();
  // With no list the run covers the whole library again, and pruning lets it remove the output
  // whose source is gone. The three skips show that the run with the list recorded its work.
  window.plan.prune = true;
  const MirrorSummary whole = Run(window);
  EXPECT_EQ(Done(whole, Kind::Skip), 3);
  EXPECT_EQ(Done(whole, Kind::Remove), 1);
}

// Between the plan and the conversion, another program puts a file where a new output goes:
// the batch leaves it alone (never " (2)"), and the next run plans it as a file the mirror did
// not make.
TEST_F(MirrorBatchTest, AFileThatTookAnOutputsPlaceAfterThePlanIsLeftAlone) {
  AddSource("A/1.mp3");
  AddSource("A/2.mp3");
  const MirrorSummary s = Run(Options(), [this] {
    // The folder is not there yet, because conversions start only after this function returns.
    fs::create_directories(Mir("A"));
    ASSERT_TRUE(sonvia::test::WriteFile(Mir("A/2.wav"), std::string("fremd")));
  });
  // Items count from 0, so this is "A/2.mp3".
  EXPECT_EQ(ended_[1].done, Kind::LeftAlone);
  EXPECT_EQ(ended_[1].entry.outcome, EntryOutcome::Skipped);
  EXPECT_EQ(s.leftAlone, std::vector<int>{1});
  EXPECT_EQ(Done(s, Kind::Convert), 1);
  EXPECT_EQ(sonvia::test::ReadText(Mir("A/2.wav")), "fremd");
  EXPECT_FALSE(fs::exists(Mir("A/2 (2).wav")));
  // Only "A/1.mp3" is recorded; the file left alone must not be taken for the mirror's own.
  EXPECT_EQ(Entries().size(), 1u);
  // This time the file is there before planning, so the plan itself must say so, not the
  // conversion.
  Run(Options());
  EXPECT_EQ(ActionOf(plan_, "A/2.mp3").kind, Kind::LeftAlone);
  EXPECT_EQ(ActionOf(plan_, "A/2.mp3").reason, MirrorReason::NotMadeHere);
}

TEST_F(MirrorBatchTest, ADryRunEndsEveryItemPlannedAndWritesNothing) {
  AddSource("A/1.mp3");
  AddFile("A/cover.jpg", "jpeg");
  MirrorRunOptions dry = Options();
  dry.dryRun = true;
  const MirrorSummary s = Run(dry);
  // Items are reported as in a real run, each with the action and the output it would have.
  ASSERT_EQ(ended_.size(), 2u);
  EXPECT_EQ(ended_[0].entry.outcome, EntryOutcome::Planned);
  EXPECT_EQ(ended_[0].done, Kind::Convert);
  EXPECT_EQ(ended_[0].entry.output, Mir("A/1.wav"));
  EXPECT_EQ(Done(s, Kind::Copy), 1);
  // Hidden files count here as well, so not even the record may have been created.
  EXPECT_TRUE(fs::is_empty(mirror_));
}

}  // namespace
}  // namespace sonvia::convert::test
