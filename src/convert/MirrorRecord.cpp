/*
 * Keeps a mirror's record in one SQLite file with two tables: finished outputs in entry, begun
 * ones in work. Opening checks the file's application id and version, and turns an empty file into
 * a record. An output goes through BeginWork, then NoteTempFile once its temporary file exists,
 * then FinishWork, which swaps the work row for an entry row in one transaction; a work row found
 * later therefore marks something unfinished. Rows are bound and read by position, so the column
 * lists, the binding and the reading must keep one order.
 */
#include "MirrorRecord.h"

#include <bit>

namespace sonvia::convert {
namespace {

// "SonM" in the file's header: a record of a Sonvia mirror.
constexpr std::int64_t kApplicationId = 0x536f6e4d;
// CheckAndSetUp turns away a file with another number as damaged, so raising it after a change to
// kSchema gives up the existing files.
constexpr std::int64_t kVersion = 1;
constexpr int kBusyMs = 30000;

// Both tables start with the same eleven columns, source to output, which lets BindSourcePart and
// SourcePartAt serve both. The primary key allows one row per source in each table.
constexpr const char* kSchema = R"(
CREATE TABLE entry(
  source TEXT PRIMARY KEY NOT NULL,
  kind INTEGER NOT NULL,
  size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, ctime_ns INTEGER NOT NULL,
  inode INTEGER NOT NULL, device INTEGER NOT NULL,
  audio_hash TEXT NOT NULL, tags_hash TEXT NOT NULL, fingerprint TEXT NOT NULL,
  output TEXT NOT NULL,
  out_size INTEGER NOT NULL, out_mtime_ns INTEGER NOT NULL, out_ctime_ns INTEGER NOT NULL,
  out_inode INTEGER NOT NULL, out_device INTEGER NOT NULL,
  written_ns INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE work(
  source TEXT PRIMARY KEY NOT NULL,
  kind INTEGER NOT NULL,
  size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, ctime_ns INTEGER NOT NULL,
  inode INTEGER NOT NULL, device INTEGER NOT NULL,
  audio_hash TEXT NOT NULL, tags_hash TEXT NOT NULL, fingerprint TEXT NOT NULL,
  output TEXT NOT NULL,
  temp TEXT NOT NULL, temp_inode INTEGER NOT NULL, temp_device INTEGER NOT NULL,
  replaces TEXT NOT NULL, replaces_size INTEGER NOT NULL, replaces_mtime_ns INTEGER NOT NULL,
  replaces_inode INTEGER NOT NULL, replaces_device INTEGER NOT NULL,
  written_ns INTEGER NOT NULL
) WITHOUT ROWID;
)";

// Used for SELECT as well as INSERT: a name's place here is the column number LoadEntries reads,
// and the 17 names must match the count given to Placeholders.
constexpr const char* kEntryColumns =
    "source, kind, size, mtime_ns, ctime_ns, inode, device, audio_hash, tags_hash, fingerprint, "
    "output, out_size, out_mtime_ns, out_ctime_ns, out_inode, out_device, written_ns";
constexpr const char* kWorkColumns =
    "source, kind, size, mtime_ns, ctime_ns, inode, device, audio_hash, tags_hash, fingerprint, "
    "output, temp, temp_inode, temp_device, replaces, replaces_size, replaces_mtime_ns, "
    "replaces_inode, replaces_device, written_ns";

// SQLite integers are signed 64-bit, while the inode and device values passed here are unsigned.
// The bits are kept: 2^64-1 is stored as -1, and Unsigned brings it back.
std::int64_t Signed(std::uint64_t value) {
  return std::bit_cast<std::int64_t>(value);
}
std::uint64_t Unsigned(std::int64_t value) {
  return std::bit_cast<std::uint64_t>(value);
}

// Binds a stamp from parameter index on; the next free index.
int BindStamp(SqliteStatement& s, int index, const MirrorStamp& stamp, bool changed = true) {
  s.Bind(index++, stamp.size);
  s.Bind(index++, stamp.modifiedNs);
  // Left out, the later parameters move up by one: from index 16 the stamp then takes 16 to 19 and
  // 20 is returned, not 21.
  if (changed) s.Bind(index++, stamp.changedNs);
  s.Bind(index++, Signed(stamp.inode));
  s.Bind(index++, Signed(stamp.device));
  return index;
}

MirrorStamp StampAt(const SqliteStatement& s, int column, bool changed = true) {
  MirrorStamp stamp;
  stamp.size = s.Int(column++);
  stamp.modifiedNs = s.Int(column++);
  if (changed) stamp.changedNs = s.Int(column++);
  stamp.inode = Unsigned(s.Int(column++));
  stamp.device = Unsigned(s.Int(column));
  return stamp;
}

// The source's part of a row (source to fingerprint): columns 0 to 9 of both tables.
int BindSourcePart(SqliteStatement& s, const MirrorEntry& e) {
  s.Bind(1, e.source);
  s.Bind(2, static_cast<std::int64_t>(e.kind));
  // Parameters count from 1, columns from 0. The stamp fills 3 to 7, the hashes and the
  // fingerprint 8 to 10, output 11, so 12 is returned.
  int index = BindStamp(s, 3, e.sourceStamp);
  s.Bind(index++, e.audioHash);
  s.Bind(index++, e.tagsHash);
  s.Bind(index++, e.fingerprint);
  s.Bind(index++, e.output);
  return index;
}

// The kind is cast unchecked, so callers test it with KnownKind first. writtenNs is left to them
// too, as it lies at column 16 in entry and at 19 in work.
MirrorEntry SourcePartAt(const SqliteStatement& s) {
  MirrorEntry e;
  e.source = s.Text(0);
  e.kind = static_cast<MirrorEntryKind>(s.Int(1));
  e.sourceStamp = StampAt(s, 2);
  e.audioHash = s.Text(7);
  e.tagsHash = s.Text(8);
  e.fingerprint = s.Text(9);
  e.output = s.Text(10);
  return e;
}

// A count of 3 gives "?,?,?". The count must be at least 1, since 0 would still give one mark.
std::string Placeholders(int count) {
  std::string text = "?";
  for (int i = 1; i < count; ++i)
    text += ",?";
  return text;
}

// Relies on Removed having the highest value and on no gaps below it: 0 to 3 pass, 4 does not.
bool KnownKind(std::int64_t kind) {
  return kind >= 0 && kind <= static_cast<std::int64_t>(MirrorEntryKind::Removed);
}

}  // namespace

MirrorRecord::Opened MirrorRecord::Open(const std::string& path, bool create) {
  Opened opened;
  auto db = SqliteDatabase::Open(path, create, kBusyMs, &opened.status);
  if (!db) {
    opened.damaged = opened.status.damaged();
    return opened;
  }
  MirrorRecord record(path, std::move(*db));
  opened.status = record.CheckAndSetUp(&opened.damaged);
  if (opened.status.ok()) opened.record.emplace(std::move(record));
  return opened;
}

SqlStatus MirrorRecord::CheckAndSetUp(bool* damaged) {
  *damaged = false;
  SqlStatus status;
  const auto id = db_.QueryInt("PRAGMA application_id", &status);
  // After a failed first query the second is skipped, so status still tells the first failure.
  const auto tables = id ? db_.QueryInt("SELECT count(*) FROM sqlite_schema", &status) : id;
  if (!tables) {
    *damaged = status.damaged();
    return status;
  }
  // Both must be zero: a database with tables but no application id belongs to something else and
  // must not get this schema, so it falls to the next branch.
  if (*id == 0 && *tables == 0) {
    // A new, empty file: made a record. WAL is kept by the file from now on.
    if (!(status = db_.Exec("PRAGMA journal_mode=WAL")).ok()) return status;
    // SQLite cannot switch to WAL inside a transaction, hence the order. Tables, id and version
    // are committed together: a run killed before that leaves id 0 and no tables, and the next
    // Open sets the file up again.
    SqliteTransaction transaction(db_);
    if (!transaction.begun().ok()) return transaction.begun();
    const std::string setUp = std::string(kSchema) +
                              "PRAGMA application_id=" + std::to_string(kApplicationId) +
                              "; PRAGMA user_version=" + std::to_string(kVersion) + ";";
    if (!(status = db_.Exec(setUp.c_str())).ok()) return status;
    if (!(status = transaction.Commit()).ok()) return status;
  } else if (*id != kApplicationId) {
    *damaged = true;
    return {SQLITE_NOTADB, "keine Aufzeichnung eines Sonvia-Spiegels"};
  } else {
    const auto version = db_.QueryInt("PRAGMA user_version", &status);
    if (!version) {
      *damaged = status.damaged();
      return status;
    }
    if (*version != kVersion) {
      *damaged = true;
      return {SQLITE_NOTADB,
              "Aufzeichnung einer anderen Version (" + std::to_string(*version) + ")"};
    }
    if (!(status = db_.Exec("PRAGMA journal_mode=WAL")).ok()) {
      *damaged = status.damaged();
      return status;
    }
  }
  // Unlike WAL mode, this setting is not stored in the file, so each open makes it. With WAL,
  // NORMAL may lose the latest commits in a power cut but keeps the database consistent.
  return db_.Exec("PRAGMA synchronous=NORMAL");
}

SqlStatus MirrorRecord::LoadEntries(std::vector<MirrorEntry>& entries) {
  SqlStatus status;
  auto query = db_.Prepare(std::string("SELECT ") + kEntryColumns + " FROM entry", &status);
  if (!query) return status;
  // Rows are appended to what entries already holds, and those read before a failure stay in it.
  // The first code other than SQLITE_ROW ends the loop and is the result.
  while ((status = query->Step()).code == SQLITE_ROW) {
    if (!KnownKind(query->Int(1))) return {SQLITE_CORRUPT, "unbekannte Art einer Zeile"};
    MirrorEntry e = SourcePartAt(*query);
    e.outputStamp = StampAt(*query, 11);
    e.writtenNs = query->Int(16);
    entries.push_back(std::move(e));
  }
  return status;
}

SqlStatus MirrorRecord::LoadWork(std::vector<MirrorWork>& work) {
  SqlStatus status;
  auto query = db_.Prepare(std::string("SELECT ") + kWorkColumns + " FROM work", &status);
  if (!query) return status;
  while ((status = query->Step()).code == SQLITE_ROW) {
    if (!KnownKind(query->Int(1))) return {SQLITE_CORRUPT, "unbekannte Art einer Zeile"};
    MirrorWork w;
    w.entry = SourcePartAt(*query);
    w.temp = query->Text(11);
    // Of the temporary file only inode and device are stored; the size and times in tempFile keep
    // their defaults, as does entry.outputStamp, for which work has no columns.
    w.tempFile.inode = Unsigned(query->Int(12));
    w.tempFile.device = Unsigned(query->Int(13));
    w.replaces = query->Text(14);
    // Takes columns 15 to 18, since no change time is recorded for the replaced output; written_ns
    // follows at 19.
    w.replacesStamp = StampAt(*query, 15, false);
    w.entry.writtenNs = query->Int(19);
    work.push_back(std::move(w));
  }
  return status;
}

SqlStatus MirrorRecord::PutEntry(SqliteStatement& put, const MirrorEntry& e) {
  // put must have the 17 parameters of kEntryColumns: 1 to 11 for the source part, 12 to 16 for
  // the output's stamp, 17 for the time.
  int index = BindSourcePart(put, e);
  index = BindStamp(put, index, e.outputStamp);
  put.Bind(index, e.writtenNs);
  return put.Run();
}

SqlStatus MirrorRecord::PutEntries(std::span<const MirrorEntry> entries) {
  SqliteTransaction transaction(db_);
  if (!transaction.begun().ok()) return transaction.begun();
  SqlStatus status;
  auto put = db_.Prepare(std::string("INSERT OR REPLACE INTO entry(") + kEntryColumns +
                             ") VALUES(" + Placeholders(17) + ")",
                         &status);
  if (!put) return status;
  // The first failure returns before Commit, and later rows are not tried. Of two entries with the
  // same source the last one stays.
  for (const MirrorEntry& e : entries) {
    if (!(status = PutEntry(*put, e)).ok()) return status;
  }
  return transaction.Commit();
}

SqlStatus MirrorRecord::DropEntries(std::span<const std::string> sources) {
  SqliteTransaction transaction(db_);
  if (!transaction.begun().ok()) return transaction.begun();
  SqlStatus status;
  auto drop = db_.Prepare("DELETE FROM entry WHERE source=?", &status);
  if (!drop) return status;
  for (const std::string& source : sources) {
    // A source without a row deletes nothing and is no failure.
    drop->Bind(1, source);
    if (!(status = drop->Run()).ok()) return status;
  }
  return transaction.Commit();
}

SqlStatus MirrorRecord::SetOutputStamp(const std::string& source, const MirrorStamp& stamp,
                                       const MirrorEntry* recorded) {
  SqlStatus status;
  // RETURNING yields a row just when the source was found, which tells an update from a miss.
  auto update = db_.Prepare(
      "UPDATE entry SET out_size=?, out_mtime_ns=?, out_ctime_ns=?, out_inode=?, out_device=?, "
      "written_ns=? WHERE source=? RETURNING source",
      &status);
  if (!update) return status;
  // MirrorRecords prefers the row with the later writtenNs, so a fresh time lets this row outweigh
  // an older one in another file.
  const std::int64_t now = WallClockNs();
  update->Bind(BindStamp(*update, 1, stamp), now);
  update->Bind(7, source);
  bool updated = false;
  // Stepped to its end so that the UPDATE is complete before PutEntries begins a transaction.
  while ((status = update->Step()).code == SQLITE_ROW)
    updated = true;
  if (!status.ok() || updated || recorded == nullptr) return status;
  MirrorEntry e = *recorded;
  e.outputStamp = stamp;
  e.writtenNs = now;
  return PutEntries({&e, 1});
}

// Work already begun for the same source is replaced, so at most one piece per source is pending.
SqlStatus MirrorRecord::BeginWork(const MirrorWork& w) {
  SqlStatus status;
  auto put = db_.Prepare(std::string("INSERT OR REPLACE INTO work(") + kWorkColumns + ") VALUES(" +
                             Placeholders(20) + ")",
                         &status);
  if (!put) return status;
  int index = BindSourcePart(*put, w.entry);
  put->Bind(index++, w.temp);
  put->Bind(index++, Signed(w.tempFile.inode));
  put->Bind(index++, Signed(w.tempFile.device));
  put->Bind(index++, w.replaces);
  index = BindStamp(*put, index, w.replacesStamp, false);
  put->Bind(index, w.entry.writtenNs);
  return put->Run();
}

// Needs the row BeginWork wrote; without one nothing changes, and that is not reported as a
// failure.
SqlStatus MirrorRecord::NoteTempFile(const std::string& source, const MirrorStamp& tempFile) {
  SqlStatus status;
  auto update = db_.Prepare("UPDATE work SET temp_inode=?, temp_device=? WHERE source=?", &status);
  if (!update) return status;
  update->Bind(1, Signed(tempFile.inode));
  update->Bind(2, Signed(tempFile.device));
  update->Bind(3, source);
  return update->Run();
}

SqlStatus MirrorRecord::FinishWork(const MirrorEntry& entry) {
  SqliteTransaction transaction(db_);
  if (!transaction.begun().ok()) return transaction.begun();
  SqlStatus status;
  auto put = db_.Prepare(std::string("INSERT OR REPLACE INTO entry(") + kEntryColumns +
                             ") VALUES(" + Placeholders(17) + ")",
                         &status);
  if (!put) return status;
  // PutEntry and DropWork begin no transaction of their own, so they can run inside this one;
  // PutEntries could not, as SQLite does not nest BEGIN. A kill before Commit leaves the work row
  // to be found.
  if (!(status = PutEntry(*put, entry)).ok()) return status;
  if (!(status = DropWork(entry.source)).ok()) return status;
  return transaction.Commit();
}

SqlStatus MirrorRecord::DropWork(const std::string& source) {
  SqlStatus status;
  auto drop = db_.Prepare("DELETE FROM work WHERE source=?", &status);
  if (!drop) return status;
  drop->Bind(1, source);
  return drop->Run();
}

}  // namespace sonvia::convert
