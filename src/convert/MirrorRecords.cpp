/*
 * Merges the record files in a mirror folder into one view that holds, for each source, the row
 * written last. The own file comes first: it is opened or made, its unfinished work is reconciled,
 * and its rows are read; then rows of other files are weighed against them by writtenNs.
 * Afterwards own rows that have lost their use are deleted and tombstones leave the view. Damaged
 * files are set aside with a note and the run goes on, while other failures end it with an error.
 * A dry run only reads and notes.
 */
#include "MirrorRecords.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "FileIdentity.h"
#include "MirrorFiles.h"
#include "MirrorUpdate.h"
#include "SystemReason.h"

namespace sonvia::convert {
namespace {

// The names of the record files in the mirror folder, sorted.
std::vector<std::string> RecordFileNames(const std::string& mirror) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(mirror.c_str()), ::closedir);
  // A folder that cannot be opened counts as one without record files.
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (ShardOfRecordName(name)) names.push_back(std::move(name));
  }
  // readdir gives no fixed order. Sorting keeps the notes in the same order from run to run, and
  // also which of two equally old rows wins, as Read keeps the first.
  std::sort(names.begin(), names.end());
  return names;
}

// Local time to the second, so two calls within one second give the same text; SetRecordAside then
// adds a number.
std::string TimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::string SetAsideNote(const std::string& path, const std::string& reason,
                         const std::optional<std::string>& aside) {
  std::string note = "Die Aufzeichnung \"" + path + "\" ist nicht verwendbar (" + reason + ")";
  if (!aside) return note + " und kann nicht beiseitegelegt werden.";
  return note + "; sie wurde als \"" + *aside +
         "\" beiseitegelegt. Was sie aufgezeichnet hat, gilt nicht als vom Spiegel angelegt.";
}

}  // namespace

// The database must be closed before this is called. Gives the new path, or nothing when the file
// could not be renamed.
std::optional<std::string> SetRecordAside(const std::string& path) {
  const std::string stem = path + ".beiseitegelegt-" + TimeText();
  std::string aside = stem;
  for (int n = 2; RenameNoReplace(path, aside) != 0; ++n) {
    // Only a taken name is worth another try. After the plain stem come "-2" to "-99"; when that
    // last one is taken too, n is 100 and the search ends.
    if (errno != EEXIST || n > 99) return std::nullopt;
    aside = stem + "-" + std::to_string(n);
  }
  // The log belongs to the file set aside; the shared-memory index is rebuilt from it.
  static_cast<void>(RenameNoReplace(path + "-wal", aside + "-wal"));
  // Left at the old name, log or index would lie beside a new record made at path, just where
  // SQLite looks for them.
  RemoveFile(path + "-shm");
  return aside;
}

MirrorRecords::Opened MirrorRecords::Open(const std::string& mirror, const MirrorShard& shard,
                                          bool dryRun) {
  Opened result;
  std::unique_ptr<MirrorRecords> records(new MirrorRecords());
  records->shard_ = shard;
  // Notes can be present either way; records is set only when everything needed was opened and
  // read.
  if (records->OpenAll(mirror, dryRun, result)) result.records = std::move(records);
  return result;
}

void MirrorRecords::SetAside(const std::string& path, const std::string& reason, bool dryRun,
                             Opened& result) {
  if (dryRun) {
    result.notes.push_back("Die Aufzeichnung \"" + path + "\" ist nicht verwendbar (" + reason +
                           "); ein Lauf legt sie beiseite.");
  } else {
    result.notes.push_back(SetAsideNote(path, reason, SetRecordAside(path)));
  }
}

// An empty result has two meanings: with result.error set the run must stop, without it a damaged
// file was noted and is to be skipped. Callers therefore test the error, not just the record.
std::optional<MirrorRecord> MirrorRecords::OpenFile(const std::string& path, bool create,
                                                    bool dryRun, Opened& result) {
  // With create, the first round sets a damaged file aside and the second makes a new one at the
  // freed path. If the renaming failed, the second round meets the same file again and the error
  // below results.
  for (int attempt = 0; attempt < 2; ++attempt) {
    MirrorRecord::Opened opened = MirrorRecord::Open(path, create);
    if (opened.record) return std::move(opened.record);
    if (!opened.damaged) {
      result.error = "Die Aufzeichnung \"" + path + "\" kann nicht geöffnet werden (" +
                     opened.status.message + ").";
      return std::nullopt;
    }
    SetAside(path, opened.status.message, dryRun, result);
    if (!create) return std::nullopt;
  }
  result.error = "Die Aufzeichnung \"" + path + "\" kann nicht angelegt werden.";
  return std::nullopt;
}

// Reads record into the view; a damaged one is set aside. False (result.error) on any other
// failure.
bool MirrorRecords::ReadFile(MirrorRecord& record, bool isOwn, bool dryRun,
                             std::vector<std::string>& ownStale, Opened& result) {
  // Read loads all rows before it touches the view, so a file that proves damaged halfway leaves
  // none of its rows there.
  const SqlStatus status = Read(record, isOwn, ownStale);
  if (status.ok()) return true;
  if (!status.damaged()) {
    result.error = "Die Aufzeichnung \"" + record.path() + "\" kann nicht gelesen werden (" +
                   status.message + ").";
    return false;
  }
  // Copied because record is moved from next. That move closes the database before the file is
  // renamed; the caller must not use record afterwards.
  const std::string path = record.path();
  { MirrorRecord closed = std::move(record); }
  SetAside(path, status.message, dryRun, result);
  return true;
}

bool MirrorRecords::OpenAll(const std::string& mirror, bool dryRun, Opened& result) {
  const std::string ownName = MirrorRecordName(shard_);
  const std::string ownPath = mirror + "/" + ownName;
  std::vector<std::string> ownStale;
  if (dryRun) {
    // Read as it is, when there is one: nothing is made, finished or set aside.
    if (PathExists(ownPath)) {
      // Held in a local, so own_ stays empty in a dry run and the deletion of stale rows further
      // down is skipped.
      std::optional<MirrorRecord> record = OpenFile(ownPath, false, true, result);
      if (!result.error.empty()) return false;
      if (record && !ReadFile(*record, true, true, ownStale, result)) return false;
    }
  } else {
    own_ = OpenFile(ownPath, true, false, result);
    if (!own_) return false;
    // Comes before Read so that the view shows the record as it stands after reconciling.
    SqlStatus read = ReconcileWork(*own_, mirror, result.notes);
    if (read.ok()) read = Read(*own_, true, ownStale);
    if (!read.ok() && !read.damaged()) {
      result.error = "Die Aufzeichnung \"" + ownPath + "\" kann nicht verwendet werden (" +
                     read.message + ").";
      return false;
    }
    if (!read.ok()) {
      // Damage found while reading: set aside, and the mirror starts unrecorded.
      own_.reset();
      SetAside(ownPath, read.message, false, result);
      entries_.clear();
      index_.clear();
      fromOwn_.clear();
      ownStale.clear();
      own_ = OpenFile(ownPath, true, false, result);
      if (!own_) return false;
    }
  }
  for (const std::string& name : RecordFileNames(mirror)) {
    const MirrorShard other = *ShardOfRecordName(name);
    // A shard skips the other files of its own split: with count 4, the other files of count 4 are
    // left out, while one of count 2 is read. A whole mirror reads them all.
    if (name == ownName || (!shard_.whole() && other.count == shard_.count)) continue;
    std::optional<MirrorRecord> record = OpenFile(mirror + "/" + name, false, dryRun, result);
    if (!result.error.empty()) return false;
    if (record && !ReadFile(*record, false, dryRun, ownStale, result)) return false;
  }
  // Own rows that a newer row of another file outweighs, and tombstones that outweigh nothing
  // any more, are of no use.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const MirrorEntry& e = entries_[i];
    if (fromOwn_[i] && !IsLive(e) && !HeldElsewhere(e.source)) ownStale.push_back(e.source);
  }
  if (own_ && !ownStale.empty()) {
    const SqlStatus dropped = own_->DropEntries(ownStale);
    if (!dropped.ok()) {
      result.error = "Die Aufzeichnung \"" + ownPath + "\" kann nicht geschrieben werden (" +
                     dropped.message + ").";
      return false;
    }
  }
  // Tombstones stay out of the view.
  if (std::erase_if(entries_, [](const MirrorEntry& e) { return !IsLive(e); }) > 0) {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
      index_.emplace(entries_[i].source, i);
  }
  fromOwn_.clear();
  return true;
}

SqlStatus MirrorRecords::Read(MirrorRecord& record, bool isOwn,
                              std::vector<std::string>& ownStale) {
  std::vector<MirrorEntry> rows;
  if (SqlStatus status = record.LoadEntries(rows); !status.ok()) return status;
  // Also taken by another file when the own one had no rows.
  if (entries_.empty()) {
    // The first file read: its rows as they are (a source has one row per file).
    entries_ = std::move(rows);
    fromOwn_.assign(entries_.size(), isOwn);
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      index_.emplace(entries_[i].source, i);
      if (!isOwn) elsewhere_.insert(entries_[i].source);
    }
    return {};
  }
  for (MirrorEntry& row : rows) {
    // Noted even if the row loses below, since an own tombstone is needed as long as another file
    // has the source at all.
    if (!isOwn) elsewhere_.insert(row.source);
    // The position given is the one the row gets if it is appended next; for a known source the
    // existing position stays.
    const auto [it, added] = index_.try_emplace(row.source, entries_.size());
    if (added) {
      entries_.push_back(std::move(row));
      fromOwn_.push_back(isOwn);
      continue;
    }
    MirrorEntry& current = entries_[it->second];
    // On equal times the row read first stays: against a current 100, a row of 100 is skipped and
    // one of 150 takes over.
    if (row.writtenNs <= current.writtenNs) continue;
    // The own file is read first: its row is outweighed by this newer one.
    if (fromOwn_[it->second]) ownStale.push_back(current.source);
    // The source is the same, so index_ still fits. With fromOwn_ now false, a still newer row
    // from a third file does not list the source as stale twice.
    current = std::move(row);
    fromOwn_[it->second] = isOwn;
  }
  return {};
}

// Null when no row is known. The pointer leads into entries_ and holds only until that vector
// changes.
const MirrorEntry* MirrorRecords::Find(const std::string& source) const {
  const auto it = index_.find(source);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

}  // namespace sonvia::convert
