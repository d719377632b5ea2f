#pragma once
// The record files of a mirror read together: the own file of the run's shard, written, and the
// files of other runs, read, so that a run sees what every earlier run made.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "MirrorRecord.h"
#include "MirrorShard.h"

namespace sonvia::convert {

class MirrorRecords {
 public:
  struct Opened {
    std::unique_ptr<MirrorRecords> records;  // null when error is set
    std::vector<std::string> notes;          // German: record files set aside, and why
    std::string error;                       // German: why the mirror cannot be recorded
  };
  // Opens the shard's own record file in the mirror folder (made when missing) and reads the
  // other record files: every other one for the whole library; for a share, the files of runs
  // with another number of shares (the shares of this number hold only their own sources). A
  // file that is damaged, foreign or of another version is renamed aside and not trusted. Work
  // an earlier run of the own file left unfinished is finished or undone first (ReconcileWork).
  // dryRun: nothing is written, made or renamed (the own file is read when there is one; work
  // left unfinished stays as it is; own() is not to be used).
  static Opened Open(const std::string& mirror, const MirrorShard& shard, bool dryRun = false);

  MirrorRecord& own() { return *own_; }
  const MirrorShard& shard() const { return shard_; }

  // The entry of source (relative to the library) as the files together have it: the newest row
  // of any file. Nullptr when there is none or the newest says the output was removed.
  const MirrorEntry* Find(const std::string& source) const;
  // The entries, tombstones left out, in no order.
  const std::vector<MirrorEntry>& entries() const { return entries_; }
  static bool IsLive(const MirrorEntry& entry) { return entry.kind != MirrorEntryKind::Removed; }
  // True when a record file other than the own one holds a row of source: a removal must then
  // leave a tombstone, newer than that row, in the own file.
  bool HeldElsewhere(const std::string& source) const { return elsewhere_.contains(source); }

 private:
  MirrorRecords() = default;
  bool OpenAll(const std::string& mirror, bool dryRun, Opened& result);
  static void SetAside(const std::string& path, const std::string& reason, bool dryRun,
                       Opened& result);
  static std::optional<MirrorRecord> OpenFile(const std::string& path, bool create, bool dryRun,
                                              Opened& result);
  bool ReadFile(MirrorRecord& record, bool isOwn, bool dryRun, std::vector<std::string>& ownStale,
                Opened& result);
  SqlStatus Read(MirrorRecord& record, bool isOwn, std::vector<std::string>& ownStale);

  MirrorShard shard_;
  std::optional<MirrorRecord> own_;
  std::vector<MirrorEntry> entries_;  // winners, tombstones included
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<bool> fromOwn_;  // per entry: the winner is the own file's row
  std::unordered_set<std::string> elsewhere_;
};

// Renames a record file (with its write-ahead log) out of the way, to
// "<name>.beiseitegelegt-YYYYMMDD-HHMMSS"; the new path, nothing when it could not be renamed.
std::optional<std::string> SetRecordAside(const std::string& path);

}  // namespace sonvia::convert
