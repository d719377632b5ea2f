#include "Batch.h"

#include <algorithm>

#include "DiskSync.h"
#include "OutputTree.h"
#include "SourceDeletion.h"
#include "SourceTagCells.h"
#include "SystemReason.h"
#include "TempOutput.h"

namespace sonvia::convert {
namespace {

// How long one Poll may spend registering and starting entries.
constexpr auto kPollBudget = std::chrono::milliseconds(20);

TagTexts ToTagTexts(const TagRow& row) {
  return {row[0], row[1], row[2], row[3], row[4], row[5]};
}

double SecondsOf(std::uint64_t bytes, std::uint64_t bytesPerSecond) {
  return bytesPerSecond == 0 ? 0.0
                             : static_cast<double>(bytes) / static_cast<double>(bytesPerSecond);
}

// The path's folder part with its trailing '/' ("" for a bare name).
std::string FolderPart(const std::string& path) {
  return path.substr(0, path.size() - FileNameOf(path).size());
}

// The output was modified after its source.
bool NewerThanSource(const std::string& output, const std::string& source) {
  const auto out = StampOf(output);
  const auto in = StampOf(source);
  return out && in && out->modifiedNs > in->modifiedNs;
}

void InsertSorted(std::vector<int>& list, int value) {
  list.insert(std::upper_bound(list.begin(), list.end(), value), value);
}

}  // namespace

Batch::Batch(BatchOptions options, BatchFrontEnd& frontEnd)
    : options_(std::move(options)),
      frontEnd_(frontEnd),
      format_(FormatInfo(options_.format)),
      extension_(ExtensionOf(format_, options_.encoder)),
      registry_(std::make_shared<OutputRegistry>()),
      albums_(options_.replayGain == ReplayGainMode::Album ? std::make_unique<AlbumGroups>()
                                                           : nullptr),
      albumWriter_([this] { frontEnd_.Wake(); }),
      runner_(
          std::max(1, options_.jobs), [this] { frontEnd_.Wake(); }, options_.mayStartThread) {}

Batch::~Batch() {
  runner_.StopAll();
}

void Batch::Add(BatchSource source) {
  if (started_) return;
  Entry entry;
  entry.path = std::move(source.path);
  entry.root = std::move(source.root);
  if (source.cells) entry.cells = std::make_unique<TagRow>(*source.cells);
  if (source.output) {
    entry.output = std::move(*source.output);
    entry.outputGiven = true;
  }
  entry.replaceOnly = source.replaceOnly;
  entries_.push_back(std::move(entry));
}

void Batch::Start() {
  started_ = true;
  summary_.total = static_cast<int>(entries_.size());
}

void Batch::Cancel() {
  stopping_ = true;
  runner_.StopAll();
  albumWriter_.Stop();  // a cancelled batch writes no album's values
}

void Batch::Poll() {
  TakeEnded();
  if (polling_ || !started_) return;
  polling_ = true;
  const auto until = Clock::now() + kPollBudget;
  Register(until);
  StartEntries(until);
  polling_ = false;
  CheckDone();
}

bool Batch::Busy() const {
  if (!started_ || done_) return false;
  if (registered_ < entries_.size()) return true;
  if (stopping_ || summary_.stoppedAt || next_ >= entries_.size()) return false;
  return options_.dryRun || running_ < std::max(1, options_.jobs);
}

const std::string& Batch::ResolvedFolder(const std::string& folder) {
  const auto it = resolvedFolders_.find(folder);
  if (it != resolvedFolders_.end()) return it->second;
  std::string resolved = ResolvedPath(folder.empty() ? std::string(".") : folder);
  if (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  return resolvedFolders_.emplace(folder, std::move(resolved)).first->second;
}

std::string Batch::ResolvedFile(const std::string& path) {
  const std::string& folder = ResolvedFolder(FolderOf(path));
  return (folder == "/" ? folder : folder + "/") + FileNameOf(path);
}

// Every source is known by path and identity before any output is committed, so that no
// output ever replaces a source of the batch, however it is reached.
void Batch::Register(Clock::time_point until) {
  for (; registered_ < entries_.size(); ++registered_) {
    if (registered_ % 64 == 0 && Clock::now() > until) return;
    Entry& e = entries_[registered_];
    e.resolved = ResolvedFile(e.path);
    e.identity = IdentityOf(e.path);
    registry_->AddSource(e.resolved, e.identity);
    if (albums_) {
      const auto& album = options_.cellOverrides[2];
      albums_->Add(FolderOf(e.resolved), album     ? album
                                         : e.cells ? std::optional((*e.cells)[2])
                                                   : std::nullopt);
    }
    if (!e.identity) continue;
    SameSource& same = sameSources_[*e.identity];
    if (options_.dropDuplicates && same.last >= 0) {
      e.duplicate = true;
      continue;
    }
    ++same.open;
    same.last = static_cast<int>(registered_);
  }
}

void Batch::StartEntries(Clock::time_point until) {
  while (Busy() && registered_ == entries_.size() && Clock::now() <= until)
    StartEntry(static_cast<int>(next_++));
}

std::string Batch::FolderFor(const Entry& entry) const {
  const std::string base = OutputFolder(options_.outDir, entry.path);
  if (!options_.keepTree || options_.outDir == kSourceFolderToken) return base;
  const std::string root = entry.root.empty() ? FolderOf(entry.path) : entry.root;
  return TreeOutputFolder(base, root, entry.path);
}

void Batch::StartEntry(int index) {
  Entry& e = entries_[index];
  if (e.duplicate) {
    EntryResult dropped;
    dropped.outcome = EntryOutcome::Dropped;
    EndEntry(index, std::move(dropped));
    return;
  }
  Naming naming = NameEntry(e, index);
  if (naming.kind == Naming::Stopped) return;  // cancelled while its warning box was open
  EntryResult result;
  result.output = e.output;
  result.outputExists = naming.exists;
  if (naming.kind == Naming::Refused) {
    result.reason = naming.reason;
    result.stopsBatch =
        naming.notCreated && options_.stopOnUncreatableOutput && format_.uncreatableStopsBatch;
    EndEntry(index, std::move(result));
    return;
  }
  if (options_.dryRun || naming.kind == Naming::Skip) {
    result.outcome = options_.dryRun ? EntryOutcome::Planned : EntryOutcome::Skipped;
    EndEntry(index, std::move(result));
    return;
  }
  Conversion c =
      MakeConversion(options_.format, options_.encoder, e.path, e.output, ToTagTexts(*e.cells));
  c.outputKey = e.key;
  c.registry = registry_;
  c.outputFolder = FolderFd(e.output);
  c.existing = options_.existing;
  if (options_.existing == ExistingOutputs::Replace || (e.standing && e.standing == e.replaceOnly))
    c.replaceOnly = e.standing;
  // Before a source goes, its output is on the disk, data and name; an output that replaces a
  // file has its data there before it takes the name.
  c.syncData = options_.sync && (options_.deleteSource || c.replaceOnly.has_value());
  c.syncName = options_.sync && options_.deleteSource;
  c.carryOverTags = options_.carryOverTags;
  c.replayGain = options_.replayGain;
  const int remaining = static_cast<int>(entries_.size()) - ended_;
  c.decoderThreads = DecoderThreadsFor(std::min(std::max(1, options_.jobs), remaining));
  ConversionHooks hooks;
  if (options_.beforeCommit) {
    c.beforeCommit = [hook = options_.beforeCommit, index](const FileIdentity& temp) {
      return hook(index, temp);
    };
  }
  if (options_.afterBlock) {
    hooks.afterBlock = [hook = options_.afterBlock, index](std::uint64_t position) {
      hook(index, position);
    };
  }
  if (options_.afterWrite) {
    hooks.afterWrite = [hook = options_.afterWrite, index](const std::stop_token& stop) {
      hook(index, stop);
    };
  }
  ++running_;
  frontEnd_.Started(index, e.output);
  runner_.Start(index, std::move(c), std::move(hooks));
}

Batch::Naming Batch::NameEntry(Entry& e, int index) {
  if (!e.cells) {
    const auto read = ReadSourceTagCells(e.path);
    e.cells = std::make_unique<TagRow>(read ? *read : TagRow{});
  }
  for (std::size_t c = 0; c < e.cells->size(); ++c) {
    if (options_.cellOverrides[c]) (*e.cells)[c] = *options_.cellOverrides[c];
  }
  if (albums_) albums_->Named(index, (*e.cells)[2]);
  std::string folder;
  if (e.outputGiven) {
    folder = FolderPart(e.output);
  } else {
    folder = FolderFor(e);
    const OutputName name = NameOutput(options_.naming, folder, e.path, *e.cells, extension_);
    e.output = name.path;
    if (name.fellBack) {
      frontEnd_.FewTags(index);
      if (stopping_) return {Naming::Stopped, {}};
    }
  }
  const std::string base = OutputFolder(options_.outDir, e.path);
  // Whatever the mask, the tags and the tree say, nothing is written outside the output folder.
  if (!Inside(base, folder, e.output))
    return {Naming::Refused, "Der Name der Ausgabedatei führt aus dem Ausgabeordner hinaus."};
  // The source's folders below the one it was added from, made as needed inside the output
  // folder (never by a tag: only the tree's own folders are made).
  if (folder != base && !options_.dryRun && !madeFolders_.contains(folder)) {
    if (auto error = MakeFoldersInside(base, folder)) return {Naming::Refused, *error};
    madeFolders_.insert(folder);
  }
  const std::string outputFolder = FolderOf(e.output);
  if (!options_.dryRun && cleanedFolders_.insert(outputFolder).second)
    RemoveStaleTempFiles(outputFolder.empty() ? "." : outputFolder);
  return ReserveOutput(e);
}

// The output's folder, opened once per batch.
std::shared_ptr<const UniqueFd> Batch::FolderFd(const std::string& output) {
  const std::string folder = FolderOf(output);
  auto& fd = folderFds_[folder];
  if (!fd || !fd->Valid()) fd = std::make_shared<const UniqueFd>(OpenOutputFolder(output));
  return fd;
}

// True when output lies inside base. A plain name in the base folder does; a plain name in a
// folder of the kept tree does when the folder does (looked up once per folder).
bool Batch::Inside(const std::string& base, const std::string& folder, const std::string& output) {
  if (output.find('/', folder.size()) != std::string::npos) return LiesInside(base, output);
  if (folder == base) return true;
  const auto it = foldersInside_.find(folder);
  if (it != foldersInside_.end()) return it->second;
  const bool inside = LiesInside(base, output);
  foldersInside_.emplace(folder, inside);
  return inside;
}

// Reserves the entry's output name in the registry and looks at what stands there now.
Batch::Naming Batch::ReserveOutput(Entry& e) {
  const std::string spelledFolder = FolderPart(e.output);
  const std::string key = ResolvedFile(e.output);
  while (true) {
    const auto reserved = registry_->Reserve(key);
    if (!reserved) return {Naming::Refused, "Die Ausgabedatei wäre eine der Quelldateien."};
    e.key = *reserved;
    e.output = spelledFolder + FileNameOf(*reserved);
    const std::optional<Standing> standing = StandingAt(e.output);
    e.standing.reset();
    if (!standing) return {Naming::Ok, {}};
    e.standing = standing->identity;
    const bool exists = true;
    const bool isSource = registry_->IsSource(e.key, IdentityOf(e.output));
    const bool mayReplace = e.replaceOnly == standing->identity;
    switch (mayReplace ? ExistingOutputs::Replace : options_.existing) {
      case ExistingOutputs::Number:
        registry_->Refuse(e.key);
        continue;
      case ExistingOutputs::Skip:
        // The name stays reserved, so that later entries count on as before.
        return {Naming::Skip, {}, true};
      case ExistingOutputs::Fail:
        return {Naming::Refused, "Die Ausgabedatei \"" + e.output + "\" ist schon vorhanden.",
                true};
      case ExistingOutputs::Replace:
        if (!mayReplace && options_.skipNewer && NewerThanSource(e.output, e.path))
          return {Naming::Skip, {}, true};
        break;
    }
    if (isSource) {
      registry_->Release(e.key);
      return {Naming::Refused, "Die Ausgabedatei wäre eine der Quelldateien.", exists};
    }
    if (!standing->replaceable()) {
      registry_->Release(e.key);
      Naming refused{Naming::Refused, CannotCreateText(e.output, NotRegularReason(standing->kind)),
                     exists};
      refused.notCreated = true;
      return refused;
    }
    return {Naming::Ok, {}, true};
  }
}

void Batch::TakeEnded() {
  for (auto& finished : runner_.TakeFinished()) {
    --running_;
    const ConversionResult& c = finished.result;
    EntryResult result;
    result.output = c.converted() ? c.output : entries_[finished.id].output;
    if (c.converted()) {
      result.outcome = EntryOutcome::Converted;
      result.audioSeconds = SecondsOf(c.delivered, c.bytesPerSecond);
    } else if (c.appearedMeanwhile && options_.existing == ExistingOutputs::Skip) {
      // Another program wrote the output's name meanwhile: left to it, as any existing one.
      result.outcome = EntryOutcome::Skipped;
    } else if (stopping_ || c.outcome == Outcome::Cancelled) {
      // After a cancel, whatever did not make it counts as cancelled (an encoder may have died
      // of the same Ctrl+C).
      result.outcome = EntryOutcome::Cancelled;
      result.incompleteRemoved = c.incompleteRemoved;
    } else {
      result.outcome = EntryOutcome::Failed;
      result.reason = c.reason.empty() ? "Die Konvertierung ist fehlgeschlagen." : c.reason;
      result.stopsBatch =
          c.outputNotCreated && options_.stopOnUncreatableOutput && format_.uncreatableStopsBatch;
    }
    result.conversion = std::move(finished.result);
    EndEntry(finished.id, std::move(result));
  }
  TakeAlbums();
}

void Batch::TakeAlbums() {
  for (const AlbumResult& album : albumWriter_.TakeFinished())
    frontEnd_.AlbumEnded(album);
}

void Batch::EndEntry(int index, EntryResult result) {
  Entry& e = entries_[index];
  e.ended = true;
  ++ended_;
  switch (result.outcome) {
    case EntryOutcome::Converted:
      ++summary_.converted;
      summary_.audioSeconds += result.audioSeconds;
      break;
    case EntryOutcome::Failed:
      if (result.stopsBatch) {
        // The entry stays as it was: neither converted nor failed.
        if (!summary_.stoppedAt) {
          summary_.stoppedAt = index;
          summary_.stopReason = result.reason;
        }
        break;
      }
      ++summary_.failed;
      InsertSorted(summary_.failedEntries, index);
      break;
    case EntryOutcome::Cancelled: {
      ++summary_.cancelled;
      const BatchSummary::Incomplete incomplete{index, result.output, result.incompleteRemoved};
      auto& list = summary_.incomplete;
      list.insert(std::upper_bound(list.begin(), list.end(), index,
                                   [](int i, const auto& x) { return i < x.entry; }),
                  incomplete);
      break;
    }
    case EntryOutcome::Skipped:
      ++summary_.skipped;
      break;
    case EntryOutcome::Dropped:
      ++summary_.dropped;
      break;
    case EntryOutcome::Planned:
      break;
  }
  if (e.identity && !e.duplicate) EndOfSameSource(e, result);
  std::vector<AlbumGroups::Complete> albums;
  if (albums_) albums = EndOfAlbumTrack(index, result);
  // The front end takes the entry (a mirror records its output) before its album is written.
  frontEnd_.Ended(index, result);
  StartAlbums(std::move(albums));
  // What an ended entry needs no more: a batch of a hundred thousand stays small.
  e.cells.reset();
  std::string().swap(e.output);
  std::string().swap(e.key);
  std::string().swap(e.root);
}

// A source is deleted once every entry of it has ended converted: never while another entry
// still needs it.
void Batch::EndOfSameSource(const Entry& e, EntryResult& result) {
  SameSource& same = sameSources_[*e.identity];
  --same.open;
  if (result.outcome != EntryOutcome::Converted) same.allConverted = false;
  if (same.open > 0 || !same.allConverted || result.outcome != EntryOutcome::Converted) return;
  if (!options_.deleteSource || stopping_) return;
  // Only while the output is still at its name as this entry wrote it.
  const ConversionResult& c = result.conversion;
  if (!c.outputIdentity || LinkIdentityOf(c.output) != c.outputIdentity) return;
  result.sourceDeleted = DeleteConvertedSource(e.path, e.resolved, c.source, *registry_);
  if (result.sourceDeleted && options_.sync) {
    NoteDeleted(e.path);
    static_cast<void>(SyncFolder(FolderOf(e.resolved)));
  }
}

// A converted entry's output is a track of its album (its meter taken from the result); gives
// the albums whose last entry this was.
std::vector<AlbumGroups::Complete> Batch::EndOfAlbumTrack(int index, EntryResult& result) {
  std::optional<AlbumTrack> track;
  ConversionResult& c = result.conversion;
  if (result.outcome == EntryOutcome::Converted && c.meter && c.outputStamp) {
    track = AlbumTrack{index,
                       c.output,
                       ResolvedFile(c.output),
                       *c.outputStamp,
                       TagsOf(format_, options_.encoder),
                       format_.r128Gains,
                       std::move(c.meter)};
  }
  return albums_->Ended(index, std::move(track), c.albumArtist);
}

// Albums are written once their last entry has ended: never after a cancel.
void Batch::StartAlbums(std::vector<AlbumGroups::Complete> albums) {
  for (AlbumGroups::Complete& album : albums) {
    if (stopping_) continue;
    albumWriter_.Start({std::move(album.key), std::move(album.tracks), options_.moreAlbumTracks,
                        registry_, options_.sync, options_.sync && options_.deleteSource});
  }
}

void Batch::CheckDone() {
  if (done_ || !started_ || registered_ < entries_.size() || running_ > 0) return;
  if (!albumWriter_.Idle()) return;
  if (next_ < entries_.size() && !stopping_ && !summary_.stoppedAt) return;
  done_ = true;
  summary_.cancelledBatch = stopping_;
  frontEnd_.BatchEnded(summary_);
}

BatchProgress Batch::Progress() const {
  BatchProgress p;
  p.ended = ended_;
  p.total = static_cast<int>(entries_.size());
  p.audioSeconds = summary_.audioSeconds;
  for (const auto& r : runner_.Progress()) {
    p.running.push_back({r.id, r.position, r.length, r.bytesPerSecond});
    p.audioSeconds += SecondsOf(r.position, r.bytesPerSecond);
  }
  return p;
}

}  // namespace sonvia::convert
