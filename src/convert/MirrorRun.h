#pragma once
// A mirror run: the plan of a library and its mirror carried out. Conversions go through the
// core's batch (several at once, its naming safety and temporary outputs); retagging, copying
// and removing are done between its polls; the record is kept so that a kill at any moment
// leaves a mirror the next run finishes as one uninterrupted run would have.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Batch.h"
#include "BatchTypes.h"
#include "MirrorAlbums.h"
#include "MirrorFolders.h"
#include "MirrorPlan.h"
#include "MirrorRecords.h"
#include "MirrorUpdate.h"

namespace sonvia::convert {

// A source a front end names itself (the window's list) instead of the library's walk.
struct MirrorSource {
  std::string path;             // absolute, inside the library
  std::string root;             // the folder the tree of its output is kept from
  std::optional<TagRow> cells;  // the six cells; nothing: the source's own, fixed cells applied
};

struct MirrorRunOptions {
  // Format, encoder, naming, keep-tree, carry-over, fixed cells, conversions at once, sync and
  // the seams; outDir is the mirror folder. The rest of it is the run's own.
  BatchOptions batch;
  std::string library;
  MirrorOptions plan;
  MirrorShard shard;
  bool dryRun = false;  // plan only: every item ends Planned, nothing is written
  // Only these sources, one item each in this order (a source given twice is one action, done
  // once). Nothing: the whole library, one item per action of the plan.
  std::optional<std::vector<MirrorSource>> sources;
};

// What came of one item.
struct MirrorItemResult {
  MirrorAction action;  // as planned; output and oldOutput relative to the mirror
  // What was done: the planned kind; LeftAlone when its file had changed since the plan or its
  // place was taken; Failed when it failed (entry.reason says why).
  MirrorActionKind done = MirrorActionKind::Skip;
  // Converted (its action was done), Skipped (nothing to do: up to date, orphan, left alone),
  // Failed, Cancelled or Planned (dry run); output: absolute, "" for none.
  EntryResult entry;
};

struct MirrorSummary {
  BatchSummary items;                          // by item, as a batch counts its entries
  std::array<int, kMirrorActionKinds> done{};  // items by what was done
  std::vector<int> leftAlone;                  // items left alone, in the order they ended
};

// What a mirror run tells its front end; every call but Wake comes from the thread that polls.
class MirrorFrontEnd {
 public:
  virtual ~MirrorFrontEnd() = default;
  // Record files set aside, work of a killed run finished or undone (German).
  virtual void Note(const std::string& text) = 0;
  // The item's output is named after its source: too few tags for the mask (the window's box).
  virtual void FewTags(int item) = 0;
  virtual void Started(int item, const std::string& output) = 0;
  virtual void Ended(int item, const MirrorItemResult& result) = 0;
  // "Titel und Album": an album's values were written into its outputs (entry: the item, -1
  // for a track that was not converted again).
  virtual void AlbumEnded(const AlbumResult&) {}
  // From any thread: Poll soon.
  virtual void Wake() = 0;
};

// The settings fingerprint of a mirror's outputs made with these options: format, encoder,
// naming, tree, carry-over and fixed cells.
std::string MirrorFingerprintOf(const BatchOptions& options);

class MirrorRun {
 public:
  MirrorRun(MirrorRunOptions options, MirrorFrontEnd& frontEnd);
  MirrorRun(const MirrorRun&) = delete;
  MirrorRun& operator=(const MirrorRun&) = delete;
  ~MirrorRun();

  // Checks the folders (nothing is written before), opens the records (finishing what a killed
  // run left) and makes the plan. False when the run cannot be made: error() says why,
  // usageError() when the folders themselves are wrong.
  [[nodiscard]] bool Prepare();
  const std::string& error() const { return error_; }
  bool usageError() const { return usageError_; }

  // After Prepare: the items that need nothing are told at once, the conversions begin.
  void Start();
  // Takes ended conversions, starts new ones, carries out steps for a few milliseconds.
  void Poll();
  // Stops the running conversions; nothing more is begun.
  void Cancel();

  bool Done() const { return done_; }
  // True while a Poll would find more to do at once.
  bool Busy() const;
  bool Cancelling() const { return cancelled_; }
  int Count() const { return static_cast<int>(items_.size()); }
  const MirrorPlan& Plan() const { return plan_; }
  const MirrorFolders& Folders() const { return folders_; }
  // The item's source (absolute), or its output for a file of the mirror alone.
  std::string SourceOf(int item) const;
  BatchProgress Progress() const;
  const MirrorSummary& Summary() const { return summary_; }

 private:
  class BatchEvents;
  struct Item {
    int action = -1;     // -1: none (a source outside the library)
    std::string source;  // a given source as given
  };
  struct Given {             // a given source, by its path relative to the library
    int action = 0;          // its action: its place among the given sources, each once
    std::string treeFolder;  // its output's folder below the mirror ("" for the mirror itself)
    std::optional<TagRow> cells;
  };
  struct Pending {  // a conversion on the batch
    int action;
    MirrorOutputJob job;
  };
  struct Slot;  // what a conversion's thread leaves for the finish

  void TakeGiven();
  void MakeItems();
  ExpectedOutput Name(const std::string& sourcePath);
  TagRow CellsOf(const std::string& sourcePath) const;
  std::string RelativeSource(const std::string& sourcePath) const;
  void BeginConversions();
  void TakeConversion(int entry, const EntryResult& result);
  void TakeAlbum(AlbumResult album);
  void DoSteps();
  void DoStep(int action);
  void EndAction(int action, MirrorActionKind done, EntryResult entry);
  void EndItem(int item, const MirrorItemResult& result);
  void CheckDone();
  bool StepsLeft() const;

  MirrorRunOptions options_;
  MirrorFrontEnd& frontEnd_;
  std::string extension_;
  MirrorFolders folders_;
  std::unique_ptr<MirrorRecords> records_;
  std::optional<MirrorContext> context_;
  std::string fingerprint_;
  MirrorPlan plan_;
  std::vector<Item> items_;
  std::vector<std::vector<int>> itemsOf_;  // per action, its items
  std::vector<std::string> givenOrder_;    // the given sources relative to the library, once each
  std::map<std::string, Given> given_;
  std::set<std::string> fellBack_;  // sources (relative) named after themselves
  std::vector<Pending> pending_;    // by the batch's entry
  std::shared_ptr<std::vector<Slot>> slots_;
  std::shared_ptr<const MirrorAlbums> albums_;  // read by the batch's album writer
  std::vector<int> steps_;                      // Retag and Copy actions, in plan order
  std::vector<int> removes_;                    // Remove actions: once everything else is done
  std::size_t nextStep_ = 0;
  std::size_t nextRemove_ = 0;
  int ended_ = 0;
  std::string error_;
  bool usageError_ = false;
  bool started_ = false;
  bool cancelled_ = false;
  bool done_ = false;
  MirrorSummary summary_;
  std::unique_ptr<BatchEvents> events_;
  std::unique_ptr<Batch> batch_;  // last: stopped and joined before the rest goes
};

}  // namespace sonvia::convert
