#include "Batch.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "CarriedTags.h"
#include "CoreFixture.h"
#include "FfmpegTools.h"

namespace sonvia::convert::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::DecodedSeconds;
using sonvia::test::Ffmpeg;
using sonvia::test::ReadFile;
using sonvia::test::Tone;
using sonvia::test::WriteFile;

// Records what a batch tells its front end; drives it as a front end does.
class Recorder : public BatchFrontEnd {
 public:
  void FewTags(int entry) override { fewTags.push_back(entry); }
  void Started(int entry, const std::string&) override { started.push_back(entry); }
  void Ended(int entry, const EntryResult& result) override {
    ended.push_back(entry);
    results[entry] = result;
  }
  void BatchEnded(const BatchSummary&) override { ++batchEnds; }
  void Wake() override {
    const std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_all();
  }
  // Polls until the batch is done (or a minute passed); onPoll runs before each poll.
  void RunToEnd(Batch& batch, const std::function<void()>& onPoll = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!batch.Done() && std::chrono::steady_clock::now() < end) {
      if (onPoll) onPoll();
      batch.Poll();
      if (batch.Done() || batch.Busy()) continue;
      std::unique_lock lock(mutex_);
      cv_.wait_for(lock, std::chrono::milliseconds(20), [this] { return woken_; });
      woken_ = false;
    }
  }

  void Reset() {
    fewTags.clear();
    started.clear();
    ended.clear();
    results.clear();
    batchEnds = 0;
  }

  std::vector<int> fewTags, started, ended;
  std::map<int, EntryResult> results;
  int batchEnds = 0;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

// Holds a conversion until it is asked to stop (at most half a minute).
void WaitForStop(const std::stop_token& stop) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!stop.stop_requested() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

class BatchTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    out_ = dir_.File("out");
    fs::create_directories(out_);
    options_.format = OutputFormat::Wav;
    options_.encoder = Usual();
    options_.outDir = out_;
    options_.naming.byMask = false;
  }
  std::string ToneFile(const std::string& name, double seconds = 0.3) {
    const std::string path = dir_.File(name);
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(Ffmpeg(Tone(440, 44100, seconds), path)) << path;
    return path;
  }
  // A FLAC source with a front cover.
  std::string CoveredFlac(const std::string& name) {
    const std::string cover = dir_.File("cover.png");
    if (!fs::exists(cover)) {
      EXPECT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"}, cover));
    }
    const std::string path = dir_.File(name);
    std::vector<std::string> args = Tone(440, 44100, 0.5);
    args.insert(args.end(), {"-i", cover, "-map", "0:a", "-map", "1:v", "-c:v", "png",
                             "-disposition:v", "attached_pic", "-metadata", "artist=A"});
    EXPECT_TRUE(Ffmpeg(args, path));
    return path;
  }
  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::unique_ptr<Batch> Run(const std::vector<std::string>& sources,
                             const std::function<void(Batch&)>& onPoll = {}) {
    auto batch = std::make_unique<Batch>(options_, recorder_);
    for (const auto& s : sources)
      batch->Add({s, {}, TagRow{}});
    batch->Start();
    Batch* raw = batch.get();
    recorder_.RunToEnd(*batch, onPoll ? std::function<void()>([&] { onPoll(*raw); }) : nullptr);
    EXPECT_TRUE(batch->Done());
    EXPECT_EQ(recorder_.batchEnds, 1);
    return batch;
  }

  std::string out_;
  BatchOptions options_;
  Recorder recorder_;
};

// An output named like a file that a later source links to is never written over it, however
// many conversions run at once: every source is known before the first output is committed.
TEST_F(BatchTest, NoOutputReplacesALaterSourceReachedThroughALink) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    fs::remove_all(dir_.File("L"));
    fs::remove_all(out_);
    fs::create_directories(out_);
    options_.jobs = jobs;
    options_.naming = {true, "[Interpret] - [Titel]", false};
    const std::string first = ToneFile("L/A/a.wav");
    const std::string mine = ToneFile("mine.wav", 0.7);
    fs::copy_file(mine, out_ + "/X - Y.wav");
    fs::create_symlink(out_ + "/X - Y.wav", dir_.File("L/z-link.wav"));
    const auto before = ReadFile(out_ + "/X - Y.wav");
    Batch batch(options_, recorder_);
    batch.Add({first, {}, TagRow{"X", "Y"}});
    batch.Add({dir_.File("L/z-link.wav"), {}, TagRow{"Z", "Link"}});
    batch.Start();
    recorder_.RunToEnd(batch);
    ASSERT_TRUE(batch.Done());
    EXPECT_EQ(ReadFile(out_ + "/X - Y.wav"), before) << "the user's file stays";
    EXPECT_EQ(recorder_.results[0].outcome, EntryOutcome::Failed);
    EXPECT_EQ(recorder_.results[0].reason, "Die Ausgabedatei wäre eine der Quelldateien.");
    EXPECT_EQ(recorder_.results[1].outcome, EntryOutcome::Converted);
    recorder_.Reset();
  }
}

// Two entries of one source with "delete after converting": both outputs carry its cover, and
// the source goes once, after both.
TEST_F(BatchTest, TheSameSourceTwiceIsDeletedOnceAfterBothCarryItsCover) {
  options_.format = OutputFormat::Ogg;
  options_.deleteSource = true;
  options_.jobs = 2;
  const std::string source = CoveredFlac("s.flac");
  bool seenDeletedEarly = false;
  auto batch = Run({source, source}, [&](Batch&) {
    if (recorder_.ended.size() == 1 && !fs::exists(source)) seenDeletedEarly = true;
  });
  EXPECT_FALSE(seenDeletedEarly);
  EXPECT_FALSE(fs::exists(source));
  ASSERT_EQ(OutFiles(), (std::vector<std::string>{"s (2).ogg", "s.ogg"}));
  for (const auto& name : OutFiles()) {
    const CarriedTags tags = ReadCarriedTags(out_ + "/" + name);
    EXPECT_EQ(tags.pictures.size(), 1u) << name;
  }
  const int deletions = recorder_.results[0].sourceDeleted + recorder_.results[1].sourceDeleted;
  EXPECT_EQ(deletions, 1);
}

// A source given twice where duplicates are dropped: converted once, then deleted.
TEST_F(BatchTest, ADroppedDuplicateIsConvertedOnce) {
  options_.deleteSource = true;
  options_.dropDuplicates = true;
  const std::string source = ToneFile("a.wav");
  Run({source, dir_.File("./a.wav")});
  EXPECT_EQ(recorder_.results[0].outcome, EntryOutcome::Converted);
  EXPECT_EQ(recorder_.results[1].outcome, EntryOutcome::Dropped);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"a.wav"});
  EXPECT_FALSE(fs::exists(source));
}

// After a cancel the summary still counts every entry, and lists its failures and the
// outputs it cut short in list order, whatever order they ended in.
TEST_F(BatchTest, SummaryCountsEveryEntryAndListsInListOrder) {
  options_.jobs = 3;
  ASSERT_TRUE(WriteFile(dir_.File("bad1.wav"), "RIFF? nein"));
  ASSERT_TRUE(WriteFile(dir_.File("bad0.wav"), "RIFF? auch nicht"));
  const std::string slow = ToneFile("slow.wav", 30);
  std::vector<std::string> sources = {slow, dir_.File("bad0.wav"), dir_.File("bad1.wav")};
  const std::string later = ToneFile("later.wav");
  for (int i = 0; i < 30; ++i) {
    sources.push_back(dir_.File("later" + std::to_string(i) + ".wav"));
    fs::copy_file(later, sources.back());
  }
  std::atomic<bool> slowRunning{false};
  std::atomic<bool> cancelled{false};
  // The slow entry is held at its first block until the batch has been cancelled.
  options_.afterBlock = [&](int entry, std::uint64_t) {
    if (entry != 0) return;
    slowRunning = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cancelled && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  auto batch = Run(sources, [&](Batch& b) {
    if (slowRunning && recorder_.ended.size() >= 2 && !b.Cancelling()) {
      b.Cancel();
      cancelled = true;
    }
  });
  const BatchSummary& summary = batch->Summary();
  EXPECT_EQ(summary.total, 33);
  EXPECT_TRUE(summary.cancelledBatch);
  EXPECT_EQ(summary.failedEntries, (std::vector<int>{1, 2}));
  ASSERT_FALSE(summary.incomplete.empty());
  EXPECT_EQ(summary.incomplete[0].entry, 0);
  for (std::size_t k = 0; k < summary.incomplete.size(); ++k) {
    EXPECT_TRUE(summary.incomplete[k].removed);
    if (k > 0) {
      EXPECT_LT(summary.incomplete[k - 1].entry, summary.incomplete[k].entry);
    }
  }
  EXPECT_LT(recorder_.started.size(), sources.size()) << "later entries never started";
  EXPECT_FALSE(fs::exists(out_ + "/slow.wav"));
}

// A conversion that throws, and one for which no thread can be started, each end as a failed
// entry with a reason; the batch goes on and ends.
TEST_F(BatchTest, AThrowingConversionAndAThreadThatCannotStartFailTheirEntry) {
  const std::string a = ToneFile("a.wav");
  const std::string b = ToneFile("b.wav");
  options_.afterBlock = [](int entry, std::uint64_t) {
    if (entry == 0) throw std::runtime_error("kaputt");
  };
  Run({a, b});
  EXPECT_EQ(recorder_.results[0].outcome, EntryOutcome::Failed);
  EXPECT_NE(recorder_.results[0].reason.find("kaputt"), std::string::npos);
  EXPECT_EQ(recorder_.results[1].outcome, EntryOutcome::Converted);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"b.wav"});

  recorder_.Reset();
  fs::remove_all(out_);
  fs::create_directories(out_);
  options_.afterBlock = {};
  options_.mayStartThread = [] { return false; };
  auto batch = Run({a, b});
  EXPECT_EQ(batch->Summary().failed, 2);
  EXPECT_EQ(recorder_.results[1].reason,
            "Für die Konvertierung kann kein Thread gestartet werden.");
  EXPECT_EQ(OutFiles(), std::vector<std::string>{});
}

// A cancel that comes while an output's tags are written commits nothing.
TEST_F(BatchTest, ACancelDuringTheTagPassCommitsNothing) {
  options_.format = OutputFormat::Mp3;
  const std::string source = CoveredFlac("s.flac");
  std::atomic<bool> inTagPass{false};
  options_.afterWrite = [&](int, const std::stop_token& stop) {
    inTagPass = true;
    WaitForStop(stop);
  };
  auto batch = Run({source}, [&](Batch& b) {
    if (inTagPass && !b.Cancelling()) b.Cancel();
  });
  EXPECT_EQ(recorder_.results[0].outcome, EntryOutcome::Cancelled);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(source));
}

// Many entries run on no more threads than conversions at once, and the same name counts up
// without starting again at " (2)" for every entry.
TEST_F(BatchTest, ManyEntriesRunOnAFewWorkersAndCountUpTheirNames) {
  options_.jobs = 3;
  options_.naming = {true, "gleich", false};
  const std::string source = ToneFile("a.wav", 0.05);
  std::vector<std::string> sources;
  for (int i = 0; i < 40; ++i) {
    const std::string copy = dir_.File("c" + std::to_string(i) + ".wav");
    fs::copy_file(source, copy);
    sources.push_back(copy);
  }
  auto batch = Run(sources);
  EXPECT_EQ(batch->Summary().converted, 40);
  EXPECT_LE(batch->Threads(), 3u);
  const auto files = OutFiles();
  EXPECT_EQ(files.size(), 40u);
  EXPECT_TRUE(std::find(files.begin(), files.end(), "gleich (40).wav") != files.end());
  EXPECT_NEAR(DecodedSeconds(out_ + "/gleich (40).wav"), 0.05, 0.01);
}

// Existing outputs: replaced, skipped, counted past or in the way, as chosen.
TEST_F(BatchTest, AnExistingOutputIsTreatedAsChosen) {
  const std::string source = ToneFile("a.wav");
  struct Case {
    ExistingOutputs mode;
    EntryOutcome outcome;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {ExistingOutputs::Replace, EntryOutcome::Converted, {"a.wav"}},
      {ExistingOutputs::Skip, EntryOutcome::Skipped, {"a.wav"}},
      {ExistingOutputs::Number, EntryOutcome::Converted, {"a (2).wav", "a.wav"}},
      {ExistingOutputs::Fail, EntryOutcome::Failed, {"a.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    fs::remove_all(out_);
    fs::create_directories(out_);
    ASSERT_TRUE(WriteFile(out_ + "/a.wav", "mine"));
    options_.existing = c.mode;
    recorder_.Reset();
    Run({source});
    EXPECT_EQ(recorder_.results[0].outcome, c.outcome) << recorder_.results[0].reason;
    EXPECT_EQ(OutFiles(), c.files);
    const bool replaced = c.mode == ExistingOutputs::Replace;
    EXPECT_EQ(sonvia::test::ReadText(out_ + "/a.wav") == "mine", !replaced);
  }
}

}  // namespace
}  // namespace sonvia::convert::test
