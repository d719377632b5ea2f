#pragma once
// One record file of a mirror: a row per file of the library the mirror made an output of, and
// a row per piece of work begun and not yet finished.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MirrorFiles.h"
#include "Sqlite.h"

namespace sonvia::convert {

// What the output of a row is.
enum class MirrorEntryKind {
  Converted = 0,  // encoded from the source
  Copied = 1,     // the source's bytes, tags set (a source already in the target format)
  Picture = 2,    // a folder picture, copied
  Removed = 3,    // none any more: the output was removed (kept while an older record file
                  // still holds a row of the source)
};

// One file of the library and its output, as recorded when the output was made.
struct MirrorEntry {
  std::string source;  // relative to the library
  MirrorEntryKind kind = MirrorEntryKind::Converted;
  MirrorStamp sourceStamp;
  std::string audioHash;    // HashAudioPackets of the source; empty for pictures
  std::string tagsHash;     // SourceTagsDigest of the source; empty for pictures
  std::string fingerprint;  // the settings the output was made with
  std::string output;       // relative to the mirror
  MirrorStamp outputStamp;
  std::int64_t writtenNs = 0;  // wall clock when the row was written
  bool operator==(const MirrorEntry&) const = default;
};

// Work begun on an output: written before anything is made, so that a run after a kill knows
// what may be left half done. The entry to record once the output stands is part of it.
struct MirrorWork {
  MirrorEntry entry;     // entry.output: where the new output goes; its stamp comes at the end
  std::string temp;      // relative to the mirror: where it is made
  MirrorStamp tempFile;  // which file the temporary one is (set once it exists)
  std::string replaces;  // relative to the mirror: the recorded output it replaces ("" none)
  MirrorStamp replacesStamp;
  bool operator==(const MirrorWork&) const = default;
};

class MirrorRecord {
 public:
  // Opens the record file at path, made when create is true and it does not exist. A file that
  // is damaged, foreign (no mirror record) or of another version gives damaged with the reason.
  struct Opened;
  static Opened Open(const std::string& path, bool create);

  MirrorRecord(MirrorRecord&&) = default;
  MirrorRecord& operator=(MirrorRecord&&) = default;

  const std::string& path() const { return path_; }

  SqlStatus LoadEntries(std::vector<MirrorEntry>& entries);
  SqlStatus LoadWork(std::vector<MirrorWork>& work);

  // Puts (inserts or replaces) entries, all in one transaction.
  SqlStatus PutEntries(std::span<const MirrorEntry> entries);
  SqlStatus DropEntries(std::span<const std::string> sources);
  // The output of source's row is now the file stamped so (its tags were rewritten). Without a
  // row here, recorded (a row of another record file, or null) is put with the new stamp.
  SqlStatus SetOutputStamp(const std::string& source, const MirrorStamp& stamp,
                           const MirrorEntry* recorded);

  SqlStatus BeginWork(const MirrorWork& work);
  SqlStatus NoteTempFile(const std::string& source, const MirrorStamp& tempFile);
  // The work's entry put (with its output's stamp) and the work dropped, in one transaction.
  SqlStatus FinishWork(const MirrorEntry& entry);
  // The work dropped: nothing of it stands (or it was given up).
  SqlStatus DropWork(const std::string& source);

 private:
  MirrorRecord(std::string path, SqliteDatabase db) : path_(std::move(path)), db_(std::move(db)) {}
  SqlStatus CheckAndSetUp(bool* damaged);
  SqlStatus PutEntry(SqliteStatement& put, const MirrorEntry& entry);

  std::string path_;
  SqliteDatabase db_;
};

struct MirrorRecord::Opened {
  std::optional<MirrorRecord> record;
  SqlStatus status;
  bool damaged = false;  // the file is to be set aside (reason in status.message)
};

}  // namespace sonvia::convert
