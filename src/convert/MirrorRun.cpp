/*
 * Carries out a mirror plan in three stages: Prepare, then Start, then repeated Poll until Done.
 * Prepare turns the options into a plan and items; Start ends the actions that need no work,
 * queues retags, copies and removals, and hands the conversions to a batch. Three numberings meet
 * here: the batch's entry leads through pending_ to an action of the plan, and itemsOf_ leads from
 * there to the front end's items. Each action's result passes through EndAction to EndItem, which
 * counts it and tells the front end.
 */
#include "MirrorRun.h"

#include <algorithm>
#include <chrono>

#include "MirrorFingerprint.h"
#include "OutputFormats.h"
#include "OutputNaming.h"
#include "OutputTree.h"
#include "SourceTagCells.h"

namespace sonvia::convert {
namespace {

// How long one Poll may spend on steps without an encoder.
constexpr auto kStepBudget = std::chrono::milliseconds(20);

// The six cells go over by position, so the columns of TagRow and the fields of TagTexts must keep
// the same order.
TagTexts ToTagTexts(const TagRow& row) {
  return {row[0], row[1], row[2], row[3], row[4], row[5]};
}

bool IsConversion(MirrorActionKind kind) {
  return kind == MirrorActionKind::Convert || kind == MirrorActionKind::Reconvert;
}

EntryResult Result(EntryOutcome outcome, std::string reason = {}) {
  EntryResult r;
  r.outcome = outcome;
  r.reason = std::move(reason);
  return r;
}

template <typename T>
void InsertSorted(std::vector<T>& list, T value) {
  list.insert(std::upper_bound(list.begin(), list.end(), value), value);
}

}  // namespace

// A conversion's thread notes its temporary file in the record and reads the source's digests
// into its own slot; the polling thread reads the slot once the conversion has ended.
struct MirrorRun::Slot {
  std::string source;      // relative to the library
  std::string sourcePath;  // absolute
  SourceDigests digests;
};

class MirrorRun::BatchEvents : public BatchFrontEnd {
 public:
  explicit BatchEvents(MirrorRun& run) : run_(run) {}
  void FewTags(int) override {}  // its outputs are named by the run
  void Started(int entry, const std::string& output) override {
    // An entry can stand for several items when a source was given twice, so each of them is told.
    for (int item : run_.itemsOf_[run_.pending_[entry].action])
      run_.frontEnd_.Started(item, output);
  }
  void Ended(int entry, const EntryResult& result) override { run_.TakeConversion(entry, result); }
  void AlbumEnded(const AlbumResult& album) override { run_.TakeAlbum(album); }
  void BatchEnded(const BatchSummary&) override {}
  void Wake() override { run_.frontEnd_.Wake(); }

 private:
  MirrorRun& run_;
};

std::string MirrorFingerprintOf(const BatchOptions& b) {
  // Only what shapes an output goes in; replayGain, for one, is not passed, so changing it leaves
  // the fingerprint as it was.
  return SettingsFingerprint(
      MakeOutputShape(b.format, b.encoder, b.naming, b.keepTree, b.carryOverTags, b.cellOverrides));
}

// extension_ is worked out from options_, since the parameter has been moved from by then; this
// relies on options_ being declared before extension_.
MirrorRun::MirrorRun(MirrorRunOptions options, MirrorFrontEnd& frontEnd)
    : options_(std::move(options)),
      frontEnd_(frontEnd),
      extension_(ExtensionOf(FormatInfo(options_.batch.format), options_.batch.encoder)),
      slots_(std::make_shared<std::vector<Slot>>()) {}

MirrorRun::~MirrorRun() = default;

// Outside a dry run, Start dereferences context_, which is filled last, so Start may follow only a
// Prepare that returned true.
bool MirrorRun::Prepare() {
  MirrorFoldersCheck check = CheckMirrorFolders(options_.library, options_.batch.outDir);
  if (!check.folders) {
    error_ = check.error;
    usageError_ = true;
    return false;
  }
  folders_ = *check.folders;
  MirrorRecords::Opened opened =
      MirrorRecords::Open(folders_.mirror, options_.shard, options_.dryRun);
  for (const std::string& note : opened.notes)
    frontEnd_.Note(note);
  if (!opened.records) {
    error_ = opened.error;
    return false;
  }
  records_ = std::move(opened.records);
  fingerprint_ = MirrorFingerprintOf(options_.batch);
  // Needs folders_ for RelativeSource and must come before PlanMirror, because Name, the planner's
  // namer, looks up the tree folder and cells in given_.
  TakeGiven();
  MirrorPlanInput input;
  input.folders = folders_;
  input.records = records_.get();
  input.fingerprint = fingerprint_;
  input.namer = [this](const std::string& sourcePath) { return Name(sourcePath); };
  input.options = options_.plan;
  if (options_.sources) input.sources = givenOrder_;
  plan_ = PlanMirror(input);
  if (!plan_.error.empty()) {
    error_ = plan_.error;
    return false;
  }
  MakeItems();
  context_.emplace(MirrorContext{folders_, records_.get(), fingerprint_});
  return true;
}

// The given sources by their paths relative to the library, each once.
void MirrorRun::TakeGiven() {
  if (!options_.sources) return;
  for (const MirrorSource& s : *options_.sources) {
    Item item;
    item.source = s.path;
    std::string rel = RelativeSource(s.path);
    if (!rel.empty()) {
      // A repeated source keeps the root and cells of its first mention. For A, B, A the items get
      // actions 0, 1, 0 and givenOrder_ holds A, B.
      const auto [it, added] = given_.try_emplace(rel);
      if (added) {
        it->second.action = static_cast<int>(givenOrder_.size());
        it->second.treeFolder = FolderBelowRoot(s.root, s.path);
        it->second.cells = s.cells;
        givenOrder_.push_back(rel);
      }
      item.action = it->second.action;
    }
    // A source outside the library keeps action -1 and still becomes an item, so item numbers
    // match the given list; Start ends it as failed.
    items_.push_back(std::move(item));
  }
}

void MirrorRun::MakeItems() {
  itemsOf_.assign(plan_.actions.size(), {});
  if (!options_.sources) {
    items_.resize(plan_.actions.size());
    for (std::size_t a = 0; a < plan_.actions.size(); ++a) {
      items_[a].action = static_cast<int>(a);
      itemsOf_[a].push_back(static_cast<int>(a));
    }
    return;
  }
  // One action per given source, in their order.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // TakeGiven's action numbers are places in givenOrder_, so they fit the plan only as long as
    // PlanMirror returns its actions in that order. With A, B, A, itemsOf_[0] becomes {0, 2} and
    // itemsOf_[1] becomes {1}.
    if (items_[i].action >= 0) itemsOf_[items_[i].action].push_back(static_cast<int>(i));
  }
}

// The path relative to the library of a source given by the front end; "" when it lies outside.
std::string MirrorRun::RelativeSource(const std::string& sourcePath) const {
  // The library's path as given and as CheckMirrorFolders returned it are both tried, since a
  // source may be spelled with either.
  for (const std::string& library : {options_.library, folders_.library}) {
    // An empty path would make the prefix "/", which every absolute path starts with.
    if (library.empty()) continue;
    // The closing slash keeps neighbours apart: with library /music, /music/a.flac gives a.flac,
    // while /music2/a.flac does not match.
    const std::string prefix = library.back() == '/' ? library : library + "/";
    if (sourcePath.size() > prefix.size() && sourcePath.starts_with(prefix))
      return sourcePath.substr(prefix.size());
  }
  return {};
}

TagRow MirrorRun::CellsOf(const std::string& sourcePath) const {
  const auto it = given_.find(RelativeSource(sourcePath));
  // Cells given with the source are returned as they are, without the fixed cells; those go only
  // over cells read from the file. Tags that cannot be read count as a default row.
  if (it != given_.end() && it->second.cells) return *it->second.cells;
  TagRow cells = ReadSourceTagCells(sourcePath).value_or(TagRow{});
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (options_.batch.cellOverrides[c]) cells[c] = *options_.batch.cellOverrides[c];
  }
  return cells;
}

// A new output's path, as the batch names outputs: the mask or the source's name, in the
// source's folder below the library (or below its root) when the tree is kept.
ExpectedOutput MirrorRun::Name(const std::string& sourcePath) {
  const std::string rel = RelativeSource(sourcePath);
  std::string folder = folders_.mirror + "/";
  if (options_.batch.keepTree) {
    const auto it = given_.find(rel);
    const std::string below = it != given_.end() ? it->second.treeFolder : FolderOf(rel);
    if (!below.empty()) folder += below + "/";
  }
  const OutputName name =
      NameOutput(options_.batch.naming, folder, sourcePath, CellsOf(sourcePath), extension_);
  if (name.fellBack) fellBack_.insert(rel);
  return {name.path, {}};
}

std::string MirrorRun::SourceOf(int item) const {
  const Item& it = items_[item];
  // Items of a whole-library run have no source of their own and fall through to the action; those
  // without an action must return here, as -1 is no index.
  if (!it.source.empty() || it.action < 0) return it.source;
  const MirrorAction& a = plan_.actions[it.action];
  if (a.source.empty()) return folders_.mirror + "/" + a.output;
  return folders_.library + "/" + a.source;
}

void MirrorRun::Start() {
  summary_.items.total = Count();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].action < 0)
      EndItem(static_cast<int>(i),
              {{},
               MirrorActionKind::Failed,
               Result(EntryOutcome::Failed, "Die Datei liegt nicht in der Bibliothek.")});
  }
  std::vector<MirrorAction> refreshed;
  for (std::size_t i = 0; i < plan_.actions.size(); ++i) {
    const int a = static_cast<int>(i);
    const MirrorAction& action = plan_.actions[i];
    // The planned kind is kept as what was done, so the summary still counts by kind; the queues
    // stay empty and no batch is made.
    if (options_.dryRun) {
      EndAction(a, action.kind, Result(EntryOutcome::Planned, action.error));
      continue;
    }
    switch (action.kind) {
      case MirrorActionKind::Convert:
      case MirrorActionKind::Reconvert:
        break;
      case MirrorActionKind::Retag:
      case MirrorActionKind::Copy:
        steps_.push_back(a);
        break;
      case MirrorActionKind::Remove:
        removes_.push_back(a);
        break;
      case MirrorActionKind::Skip:
        if (action.refresh) refreshed.push_back(action);
        EndAction(a, action.kind, Result(EntryOutcome::Skipped));
        break;
      case MirrorActionKind::Orphan:
      case MirrorActionKind::LeftAlone:
        EndAction(a, action.kind, Result(EntryOutcome::Skipped));
        break;
      case MirrorActionKind::Failed:
        EndAction(a, action.kind, Result(EntryOutcome::Failed, action.error));
        break;
    }
  }
  if (!options_.dryRun) {
    // Stamps not recorded are read again next time: a note, not a failure.
    if (const MirrorStep recorded = RecordRefreshed(*context_, refreshed); !recorded.ok)
      frontEnd_.Note(recorded.error);
    BeginConversions();
  }
  // Poll does nothing until this is set. A dry run has neither batch nor steps, so CheckDone ends
  // it here without a Poll.
  started_ = true;
  CheckDone();
}

// Every conversion's work recorded and its entry given to the batch, which converts them.
void MirrorRun::BeginConversions() {
  BatchOptions o = options_.batch;
  o.outDir = folders_.mirror;
  // A file standing at a new output's name is left alone; only the recorded output is replaced.
  o.existing = ExistingOutputs::Skip;
  o.skipNewer = false;
  o.keepTree = false;
  o.deleteSource = false;
  o.dryRun = false;
  o.dropDuplicates = false;
  o.stopOnUncreatableOutput = false;
  // Runs on a conversion's thread, so it captures the slots and the record's path by value and
  // does not touch the run itself. An empty string means success.
  o.beforeCommit = [slots = slots_, record = records_->own().path()](int entry,
                                                                     const FileIdentity& temp) {
    Slot& slot = (*slots)[static_cast<std::size_t>(entry)];
    const MirrorStep noted = NoteConversionFile(record, slot.source, temp);
    if (!noted.ok) return noted.error;
    // A failed digest does not fail the conversion: TakeConversion tests the slot and passes
    // nullptr instead.
    slot.digests = DigestSource(slot.sourcePath);
    return std::string();
  };
  if (o.replayGain == ReplayGainMode::Album) {
    const auto cells = [this](const std::string& source) -> std::optional<TagRow> {
      const auto given = given_.find(source);
      return given != given_.end() ? given->second.cells : std::nullopt;
    };
    albums_ = MirrorAlbums::Make(plan_, *records_, folders_, cells, o);
    o.moreAlbumTracks = [albums = albums_](const AlbumKey& key) { return albums->TracksOf(key); };
  }
  events_ = std::make_unique<BatchEvents>(*this);
  batch_ = std::make_unique<Batch>(std::move(o), *events_);
  for (std::size_t i = 0; i < plan_.actions.size(); ++i) {
    const int a = static_cast<int>(i);
    const MirrorAction& action = plan_.actions[i];
    if (!IsConversion(action.kind)) continue;
    if (fellBack_.contains(action.source)) {
      for (int item : itemsOf_[a])
        frontEnd_.FewTags(item);
    }
    MirrorOutputJob job;
    const MirrorStep begun = BeginConversion(*context_, action, &job);
    if (!begun.ok) {
      EndAction(a, MirrorActionKind::Failed, Result(EntryOutcome::Failed, begun.error));
      continue;
    }
    if (begun.leftAlone) {
      EndAction(a, MirrorActionKind::LeftAlone, Result(EntryOutcome::Skipped));
      continue;
    }
    BatchSource source;
    source.path = job.sourcePath;
    source.root = folders_.library;
    const auto given = given_.find(action.source);
    if (given != given_.end()) source.cells = given->second.cells;
    source.output = job.outputPath;
    source.replaceOnly = job.replaceOnly;
    // Slot, pending_ and batch source are added together, so one number indexes all three. If
    // action 0 is left alone and action 1 converts, entry 0 has pending_[0].action 1. All are
    // added before the batch starts, so that slots_ does not grow while a thread holds a reference
    // into it.
    slots_->push_back({action.source, job.sourcePath, {}});
    pending_.push_back({a, std::move(job)});
    batch_->Add(std::move(source));
  }
  batch_->Start();
}

void MirrorRun::TakeConversion(int entry, const EntryResult& result) {
  Pending& p = pending_[static_cast<std::size_t>(entry)];
  const MirrorAction& action = plan_.actions[static_cast<std::size_t>(p.action)];
  EntryResult r = result;
  if (r.outcome == EntryOutcome::Converted) {
    const Slot& slot = (*slots_)[static_cast<std::size_t>(entry)];
    const MirrorStep step = FinishConversion(*context_, action, p.job, r.conversion,
                                             slot.digests.ok() ? &slot.digests : nullptr);
    if (step.ok) return EndAction(p.action, action.kind, std::move(r));
    r.outcome = EntryOutcome::Failed;
    r.reason = step.error;
    return EndAction(p.action, MirrorActionKind::Failed, std::move(r));
  }
  // Every outcome but Converted gives up the work BeginConversion recorded; the result is dropped
  // because the item's outcome is already settled by the batch.
  static_cast<void>(AbandonConversion(*context_, p.job));
  switch (r.outcome) {
    case EntryOutcome::Skipped:  // a file stands at the output's name, or appeared there
      return EndAction(p.action, MirrorActionKind::LeftAlone, std::move(r));
    case EntryOutcome::Cancelled:
      return EndAction(p.action, action.kind, std::move(r));
    default:
      r.outcome = EntryOutcome::Failed;
      if (r.reason.empty()) r.reason = "Die Konvertierung ist fehlgeschlagen.";
      return EndAction(p.action, MirrorActionKind::Failed, std::move(r));
  }
}

// The album's outputs recorded with their new stamps; its entries told as items.
void MirrorRun::TakeAlbum(AlbumResult album) {
  // One source is pushed per output, in the same order, so sources[i] belongs to album.outputs[i];
  // an empty string holds the place when there are no albums.
  std::vector<std::string> sources;
  for (AlbumResult::Output& o : album.outputs) {
    if (o.entry < 0) {
      sources.push_back(albums_ ? albums_->SourceOf(o.output) : std::string());
      continue;
    }
    const int action = pending_[static_cast<std::size_t>(o.entry)].action;
    sources.push_back(plan_.actions[static_cast<std::size_t>(action)].source);
    const auto& items = itemsOf_[static_cast<std::size_t>(action)];
    // The entry is rewritten as the item number the front end knows: entry 2 with action 5 and
    // items {7, 9} is told as 7.
    o.entry = items.empty() ? -1 : items.front();
  }
  if (const MirrorStep recorded = RecordAlbumOutputs(*context_, album, sources); !recorded.ok)
    frontEnd_.Note(recorded.error);
  frontEnd_.AlbumEnded(album);
}

void MirrorRun::Poll() {
  if (!started_ || done_) return;
  // The batch goes first, so that the end of the last conversion can let removals begin in the
  // same Poll.
  if (batch_) batch_->Poll();
  if (!cancelled_) DoSteps();
  CheckDone();
}

void MirrorRun::Cancel() {
  // Poll must go on being called until the batch is done; only then does CheckDone set done_.
  cancelled_ = true;
  if (batch_) batch_->Cancel();
}

// Retags and copies while conversions run, for a few milliseconds; removals once everything else
// is done, so that no name is freed before the outputs planned beside it are made.
void MirrorRun::DoSteps() {
  const auto until = std::chrono::steady_clock::now() + kStepBudget;
  while (nextStep_ < steps_.size()) {
    DoStep(steps_[nextStep_++]);
    // Tested after the step, so a Poll with steps waiting gets at least one done; a long step can
    // overrun the budget.
    if (std::chrono::steady_clock::now() > until) return;
  }
  // Reached only once every retag and copy is done, and held until the batch is too.
  if (batch_ && !batch_->Done()) return;
  while (nextRemove_ < removes_.size()) {
    DoStep(removes_[nextRemove_++]);
    if (std::chrono::steady_clock::now() > until) return;
  }
}

void MirrorRun::DoStep(int a) {
  const MirrorAction& action = plan_.actions[static_cast<std::size_t>(a)];
  MirrorTagging tagging;
  tagging.cells = [this](const std::string& sourcePath) { return ToTagTexts(CellsOf(sourcePath)); };
  tagging.carryOver = options_.batch.carryOverTags;
  tagging.measuredLoudness = options_.batch.replayGain != ReplayGainMode::Off;
  const MirrorStep step = ApplyMirrorAction(*context_, action, tagging);
  if (!step.ok)
    return EndAction(a, MirrorActionKind::Failed, Result(EntryOutcome::Failed, step.error));
  if (step.leftAlone)
    return EndAction(a, MirrorActionKind::LeftAlone, Result(EntryOutcome::Skipped));
  // Converted here stands for any step carried out; the action's kind tells whether it was a
  // retag, copy or removal.
  EndAction(a, action.kind, Result(EntryOutcome::Converted));
}

void MirrorRun::EndAction(int a, MirrorActionKind done, EntryResult entry) {
  const MirrorAction& action = plan_.actions[static_cast<std::size_t>(a)];
  if (entry.output.empty() && !action.output.empty())
    entry.output = folders_.mirror + "/" + action.output;
  const MirrorItemResult result{action, done, std::move(entry)};
  for (int item : itemsOf_[static_cast<std::size_t>(a)])
    EndItem(item, result);
}

void MirrorRun::EndItem(int item, const MirrorItemResult& r) {
  ++ended_;
  BatchSummary& s = summary_.items;
  switch (r.entry.outcome) {
    case EntryOutcome::Converted:
      ++s.converted;
      s.audioSeconds += r.entry.audioSeconds;
      break;
    case EntryOutcome::Failed:
      ++s.failed;
      InsertSorted(s.failedEntries, item);
      break;
    case EntryOutcome::Cancelled:
      ++s.cancelled;
      s.incomplete.push_back({item, r.entry.output, r.entry.incompleteRemoved});
      break;
    case EntryOutcome::Skipped:
    case EntryOutcome::Dropped:
      ++s.skipped;
      break;
    case EntryOutcome::Planned:
      break;
  }
  if (r.entry.outcome != EntryOutcome::Cancelled) ++summary_.done[static_cast<std::size_t>(r.done)];
  if (r.done == MirrorActionKind::LeftAlone) summary_.leftAlone.push_back(item);
  frontEnd_.Ended(item, r);
}

bool MirrorRun::StepsLeft() const {
  return nextStep_ < steps_.size() || nextRemove_ < removes_.size();
}

void MirrorRun::CheckDone() {
  if (done_ || !started_) return;
  if (batch_ && !batch_->Done()) return;
  // After a cancel the steps still queued no longer hold the run open, while the batch above must
  // end either way.
  if (!cancelled_ && StepsLeft()) return;
  done_ = true;
  summary_.items.cancelledBatch = cancelled_;
}

bool MirrorRun::Busy() const {
  if (!started_ || done_) return false;
  if (batch_ && batch_->Busy()) return true;
  if (cancelled_) return false;
  if (nextStep_ < steps_.size()) return true;
  // Removals waiting for the batch do not count as busy, because a Poll could not begin them yet.
  return nextRemove_ < removes_.size() && (!batch_ || batch_->Done());
}

BatchProgress MirrorRun::Progress() const {
  BatchProgress p;
  p.total = Count();
  p.ended = ended_;
  p.audioSeconds = summary_.items.audioSeconds;
  if (!batch_) return p;
  const BatchProgress b = batch_->Progress();
  p.audioSeconds = b.audioSeconds;
  for (const BatchProgress::Running& r : b.running) {
    // Entries become items again; a source given twice shows as running once, under its first
    // item.
    const auto& items = itemsOf_[static_cast<std::size_t>(pending_[r.entry].action)];
    if (!items.empty())
      p.running.push_back({items.front(), r.position, r.length, r.bytesPerSecond});
  }
  return p;
}

}  // namespace sonvia::convert
