/*
 * Carries out planned changes to a mirror folder and keeps its record in step with the files. A
 * retag or copy first writes a work row, then fills and tags a temporary file, syncs it, renames
 * it into place and records it as finished. Conversions use the same rows, but the encoder runs
 * between BeginConversion and FinishConversion. A recorded output is replaced or removed only
 * after a check that it is still the recorded file; otherwise the step reports leftAlone.
 * ReconcileWork reads the rows a killed run left and completes or drops that work.
 */
#include "MirrorUpdate.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <memory>

#include "Naming.h"
#include "OutputTree.h"
#include "SourceTagCells.h"
#include "SystemReason.h"
#include "TagMerge.h"
#include "TempOutput.h"

namespace sonvia::convert {
namespace {

MirrorStep Fail(std::string error) {
  return {false, false, std::move(error)};
}
// This result has ok set as well as leftAlone, so a caller that must stop here has to test both,
// as ApplyMirrorAction does.
MirrorStep LeftAlone() {
  return {true, true, {}};
}

// Takes a path, not a record, because NoteConversionFile needs the text when the record could not
// even be opened.
MirrorStep RecordError(const std::string& path, const SqlStatus& status) {
  return Fail("Die Aufzeichnung \"" + path + "\" kann nicht geschrieben werden (" + status.message +
              ").");
}
MirrorStep RecordError(const MirrorRecord& record, const SqlStatus& status) {
  return RecordError(record.path(), status);
}

std::string Absolute(const std::string& folder, const std::string& rel) {
  return folder + "/" + rel;
}

// The path must lie inside folder, which is not checked here: "/m" and "/m/a/b.mp3" give
// "a/b.mp3", the 1 being the slash. FinishConversion tests the prefix before it calls this.
std::string Relative(const std::string& folder, const std::string& path) {
  return path.substr(folder.size() + 1);
}

// The files the tag writers of src/tags/ make beside temp ("." + its name + ".sonvia-...").
void RemoveTagWriterCopies(const std::string& temp) {
  const std::string folder = FolderOf(temp);
  const std::string prefix = "." + FileNameOf(temp) + ".sonvia-";
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  std::vector<std::string> found;
  // The names are collected first and removed after the loop, since what readdir returns for
  // entries that change during a listing is unspecified.
  while (const dirent* entry = ::readdir(dir.get())) {
    if (std::string_view(entry->d_name).starts_with(prefix)) found.emplace_back(entry->d_name);
  }
  for (const std::string& name : found)
    RemoveFile(folder + "/" + name);
}

// Removes the folders of rel (relative to the mirror) that are empty now, deepest first.
void RemoveEmptyFolders(const std::string& mirror, std::string rel) {
  // For "a/b/c.mp3" this tries "a/b", then "a". rmdir refuses a folder that still holds something,
  // which ends the climb, and the empty rel ends it before the mirror folder itself.
  for (rel = FolderOf(rel); !rel.empty(); rel = FolderOf(rel)) {
    if (::rmdir(Absolute(mirror, rel).c_str()) != 0) return;
  }
}

// The entry the work records once its output stands as stamp.
MirrorEntry FinishedEntry(const MirrorWork& work, const MirrorStamp& stamp) {
  MirrorEntry entry = work.entry;
  entry.outputStamp = stamp;
  // The time is taken anew: the one in the work row is from when the work was recorded, not from
  // when it was finished.
  entry.writtenNs = WallClockNs();
  return entry;
}

// Removes the output the work replaced, when it stood elsewhere and is still as recorded.
void RemoveReplaced(const std::string& mirror, const MirrorWork& work) {
  // With equal paths the new output already stands where the old one did, so removing that path
  // would delete the new file.
  if (work.replaces.empty() || work.replaces == work.entry.output) return;
  const std::string path = Absolute(mirror, work.replaces);
  const auto stamp = MirrorStampOf(path);
  if (stamp && SameOutputStamp(*stamp, work.replacesStamp)) {
    RemoveFile(path);
    RemoveEmptyFolders(mirror, work.replaces);
  }
}

// Returns 0 or an errno value, so that CommitCopy can put the cause into its message.
int SyncPath(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return errno;
  return SyncFile(fd.Get());
}

MirrorStep RemoveOutput(MirrorContext& context, const MirrorAction& action) {
  const std::string& mirror = context.folders.mirror;
  const std::string path = Absolute(mirror, action.output);
  // An output that is already gone is no error: a run killed after removing the file but before
  // changing the row comes through here again and finishes the job.
  if (const auto stamp = MirrorStampOf(path)) {
    if (!SameOutputStamp(*stamp, action.oldOutputStamp)) return LeftAlone();
    if (!RemoveFile(path))
      return Fail("Die Datei \"" + path + "\" kann nicht entfernt werden. " + SystemReason(errno));
  }
  RemoveEmptyFolders(mirror, action.output);
  MirrorRecord& own = context.records->own();
  SqlStatus status;
  if (context.records->HeldElsewhere(action.source)) {
    // An older row of another record file names the source: outweighed by a newer tombstone.
    MirrorEntry tombstone;
    tombstone.source = action.source;
    tombstone.kind = MirrorEntryKind::Removed;
    tombstone.output = action.output;
    tombstone.writtenNs = WallClockNs();
    status = own.PutEntries({&tombstone, 1});
  } else {
    // With no other record file naming the source, dropping the row is enough and no tombstone is
    // needed.
    status = own.DropEntries({&action.source, 1});
  }
  return status.ok() ? MirrorStep{} : RecordError(own, status);
}

// A retag or copy begun: its work is recorded and its temporary file (MirrorTempPath) exists.
struct CopyJob {
  MirrorWork work;
  std::string sourcePath, tempPath, outputPath;  // absolute
};

// The work of action, with the recorded output it replaces as it is now: false when that is no
// longer the one recorded (the action is then left alone).
bool PrepareWork(const MirrorContext& context, const MirrorAction& action, MirrorWork& w) {
  w.entry.source = action.source;
  w.entry.kind = action.entry;
  w.entry.sourceStamp = action.sourceStamp;
  w.entry.audioHash = action.audioHash;
  w.entry.tagsHash = action.tagsHash;
  // A picture is copied byte for byte whatever the settings are, so its entry carries no
  // fingerprint.
  w.entry.fingerprint = action.entry == MirrorEntryKind::Picture ? "" : context.fingerprint;
  w.entry.output = action.output;
  w.entry.writtenNs = WallClockNs();
  w.replaces = action.oldOutput;
  if (w.replaces.empty()) return true;
  // Its identity as it is now: the record's may be of a mirror copied since.
  const auto now = MirrorStampOf(Absolute(context.folders.mirror, w.replaces));
  // The recorded output has vanished. With replaces cleared, the work counts as a new output, and
  // CommitCopy then refuses to overwrite a file that turns up at its place.
  if (!now) {
    w.replaces.clear();
    return true;
  }
  if (!SameOutputStamp(*now, action.oldOutputStamp)) return false;
  // From here on the file is known by its present identity, which CommitCopy and ConversionMade
  // compare with what they find at the output's path.
  w.replacesStamp = *now;
  return true;
}

MirrorStep BeginCopy(MirrorContext& context, const MirrorAction& action, CopyJob& j) {
  const std::string& mirror = context.folders.mirror;
  MirrorRecord& own = context.records->own();
  j.sourcePath = Absolute(context.folders.library, action.source);
  j.outputPath = Absolute(mirror, action.output);
  j.tempPath = MirrorTempPath(j.outputPath, FileNameOf(own.path()), action.source);
  MirrorWork& w = j.work;
  // Nothing has been recorded or created yet, so the caller can return this result without calling
  // AbandonCopy.
  if (!PrepareWork(context, action, w)) return LeftAlone();
  // The path is stored relative to the mirror, and ReconcileWork joins it to the mirror folder
  // again. A filled temp also marks the row as a retag or copy, since a conversion leaves it
  // empty.
  w.temp = Relative(mirror, j.tempPath);
  if (auto error = MakeFoldersInside(mirror, FolderOf(j.outputPath))) return Fail(*error);
  // The row must come before the file: a kill between the two leaves a row without a file, which
  // ReconcileWork simply drops, whereas a file without a row would be unknown to it.
  SqlStatus status = own.BeginWork(w);
  if (!status.ok()) return RecordError(own, status);
  int error = 0;
  UniqueFd fd = CreateExclusive(j.tempPath, &error);
  if (!fd.Valid() && error == EEXIST) {
    // Only a run of this record file gives this name: a leftover of its own.
    RemoveFile(j.tempPath);
    fd = CreateExclusive(j.tempPath, &error);
  }
  const auto stamp = fd.Valid() ? MirrorStampOf(j.tempPath) : std::nullopt;
  if (!stamp) {
    static_cast<void>(own.DropWork(action.source));
    return Fail(CannotCreateText(j.tempPath, error != 0 ? error : errno));
  }
  // If a run is killed before this identity is noted, the row names no file that could match the
  // output, so ReconcileWork removes the temporary file and drops the work.
  w.tempFile = *stamp;
  status = own.NoteTempFile(action.source, w.tempFile);
  if (!status.ok()) {
    RemoveFile(j.tempPath);
    return RecordError(own, status);
  }
  return {};
}

MirrorStep AbandonCopy(MirrorContext& context, CopyJob& job) {
  RemoveTagWriterCopies(job.tempPath);
  // The file goes before the row. If it cannot be removed, the row stays, and ReconcileWork can
  // find the file through it and try again.
  if (!RemoveFile(job.tempPath))
    return Fail("Die Datei \"" + job.tempPath + "\" kann nicht entfernt werden.");
  MirrorRecord& own = context.records->own();
  const SqlStatus status = own.DropWork(job.work.entry.source);
  return status.ok() ? MirrorStep{} : RecordError(own, status);
}

// The digests the entry records: given, planned, or read now.
void TakeDigests(MirrorWork& w, const std::string& sourcePath, const SourceDigests* digests) {
  std::optional<SourceDigests> read;
  // Given digests win over planned ones. With none given, the source is read only if the plan has
  // no audio hash. The optional lives until the function returns, so the pointer into it stays
  // valid below.
  if (digests == nullptr && w.entry.audioHash.empty()) {
    const bool picture = w.entry.kind == MirrorEntryKind::Picture;
    digests = &read.emplace(picture ? DigestPicture(sourcePath) : DigestSource(sourcePath));
  }
  if (digests != nullptr) {
    w.entry.audioHash = digests->audio;
    w.entry.tagsHash = digests->tags;
  }
}

// A source changed since the plan keeps no stamps that the next run would trust.
void CheckSourceStamp(MirrorWork& w, const std::string& sourcePath, const MirrorStamp& planned) {
  const auto now = MirrorStampOf(sourcePath);
  // No file has size -1, so this stamp cannot equal a real one. A source that has vanished is
  // treated like a changed one. Callers run this after TakeDigests, so that a change during the
  // reading is noticed too.
  if (!now || !SameSourceStamp(*now, planned)) w.entry.sourceStamp.size = -1;
}

MirrorStep CommitCopy(MirrorContext& context, const MirrorAction& action, CopyJob& job) {
  MirrorRecord& own = context.records->own();
  MirrorWork& w = job.work;
  TakeDigests(w, job.sourcePath, nullptr);
  CheckSourceStamp(w, job.sourcePath, action.sourceStamp);
  // The file under the temporary name may be another by now (a tag writer puts its edited copy
  // in place): a run after a kill checks what it finds under the output's name against the
  // file as it is now, and records the entry as it is now.
  const auto temp = MirrorStampOf(job.tempPath);
  // This return and the next two keep the work row, from which ReconcileWork later clears up
  // whatever is left.
  if (!temp) return Fail("Die temporäre Datei \"" + job.tempPath + "\" ist verschwunden.");
  // The content is synced before the rename, so that the output's name does not come to stand for
  // data that a crash could still lose.
  if (const int error = SyncPath(job.tempPath))
    return Fail(CannotCreateText(job.outputPath, error));
  w.tempFile = *temp;
  // The row is written a second time, now with the digests, the checked source stamp and the
  // file's final identity. After a kill between the rename and FinishWork, ReconcileWork builds
  // the finished entry from this row alone.
  if (const SqlStatus status = own.BeginWork(w); !status.ok()) return RecordError(own, status);

  int error = 0;
  if (!w.replaces.empty() && w.replaces == w.entry.output) {
    // Over the recorded output, only while it is the one recorded.
    const auto old = MirrorStampOf(job.outputPath);
    // Time has passed since PrepareWork looked, so the identity is compared once more right before
    // the rename. An output that has disappeared meanwhile is no obstacle.
    if (old && !SameFile(*old, w.replacesStamp)) {
      static_cast<void>(AbandonCopy(context, job));
      return LeftAlone();
    }
    error = RenameReplace(job.tempPath, job.outputPath);
  } else {
    // Here no recorded output stands at the path, so a file found there is not the mirror's to
    // overwrite: EEXIST gives up the copy and leaves that file as it is.
    error = RenameNoReplace(job.tempPath, job.outputPath);
    if (error == EEXIST) {
      static_cast<void>(AbandonCopy(context, job));
      return LeftAlone();
    }
  }
  if (error != 0) {
    static_cast<void>(AbandonCopy(context, job));
    return Fail(CannotCreateText(job.outputPath, error));
  }
  // The old output goes only once the new one is in place, and before the row is finished: after a
  // kill in between, ReconcileWork still finds the row and repeats the removal.
  RemoveReplaced(context.folders.mirror, w);
  const auto stamp = MirrorStampOf(job.outputPath);
  if (!stamp) return Fail("Die Ausgabedatei \"" + job.outputPath + "\" ist verschwunden.");
  const SqlStatus status = own.FinishWork(FinishedEntry(w, *stamp));
  return status.ok() ? MirrorStep{} : RecordError(own, status);
}

// Fills the begun copy's temporary file for a Retag or a Copy.
MirrorStep FillWithoutEncoder(MirrorContext& context, const MirrorAction& action, CopyJob& job,
                              const MirrorTagging& tagging) {
  const bool retag = action.kind == MirrorActionKind::Retag;
  // A retag starts from the mirror's own output, so the encoded sound is kept and only the tags
  // are taken from the source.
  const std::string from =
      retag ? Absolute(context.folders.mirror, action.oldOutput) : job.sourcePath;
  if (retag) {
    // The output is copied only when it is still the one recorded.
    const auto stamp = MirrorStampOf(from);
    if (!stamp || !SameOutputStamp(*stamp, action.oldOutputStamp)) return LeftAlone();
  }
  {
    int error = 0;
    // Truncating keeps the inode, so the file filled here is still the one BeginCopy noted in the
    // work row.
    UniqueFd fd(::open(job.tempPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd.Valid() || (error = CopyInto(from, fd.Get())) != 0)
      return Fail(CannotCreateText(job.outputPath, fd.Valid() ? error : errno));
  }
  if (action.entry == MirrorEntryKind::Picture) return {};
  // Without a cells function the six cells stay empty, and WriteOutputTags leaves the tags in the
  // file as they are.
  const TagTexts cells = tagging.cells ? tagging.cells(job.sourcePath) : TagTexts{};
  std::optional<CarriedTags> carried;
  // A plain copy already holds the source's further tags, so they are read only for a retag.
  if (retag && tagging.carryOver) carried = ReadCarriedTags(job.sourcePath);
  if (carried && tagging.measuredLoudness)
    std::erase_if(carried->properties, [](const auto& p) { return tags::IsLoudnessKey(p.first); });
  if (!WriteOutputTags(job.tempPath, cells, carried ? &*carried : nullptr))
    return Fail("Die Tags von \"" + job.outputPath + "\" können nicht geschrieben werden.");
  return {};
}

// Whether the file at a conversion's output is the conversion's, after a kill.
bool ConversionMade(const MirrorWork& w, const MirrorStamp& out) {
  // The output is still the file that was to be replaced, so the conversion never took the name.
  if (!w.replaces.empty() && w.replaces == w.entry.output && SameFile(out, w.replacesStamp))
    return false;
  // Inode 0 means that NoteConversionFile recorded nothing; otherwise the identity alone decides
  // and the times below are not looked at.
  if (w.tempFile.inode != 0) return SameFile(out, w.tempFile);
  // Written after the work was recorded: file times come from a coarser clock, so the second
  // the work was recorded in counts.
  constexpr std::int64_t kSecondNs = 1000000000;
  // The division drops the fraction: work recorded at 7300000000 ns gives a limit of 7000000000,
  // so a file stamped 7100000000 still counts as made by it.
  return out.modifiedNs >= w.entry.writtenNs / kSecondNs * kSecondNs;
}

}  // namespace

// BeginCopy relies on this name being the same in every run when it takes an existing file for a
// leftover. The extension has to survive because WriteOutputTags picks the tag container from the
// temporary name: "a/x.mp3" gives "a/.sonvia-mirror-", 16 hex digits and ".mp3".
std::string MirrorTempPath(const std::string& outputPath, const std::string& recordName,
                           const std::string& source) {
  const std::string key = recordName + '\n' + source;
  const XXH64_hash_t hash = XXH64(key.data(), key.size(), 0);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  const std::string name = FileNameOf(outputPath);
  const std::size_t dot = name.rfind('.');
  // A dot at the start marks a hidden name, not an extension, so ".cover" counts as having none.
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  const std::string folder = FolderOf(outputPath);
  return (folder.empty() ? "" : folder + "/") + ".sonvia-mirror-" + hex + ext;
}

TagTexts MirrorCellsOf(const std::string& sourcePath,
                       const std::array<std::optional<std::string>, 6>& fixed) {
  // A source whose cells cannot be read starts from six empty ones, so the fixed cells still
  // apply.
  std::array<std::string, 6> cells =
      ReadSourceTagCells(sourcePath).value_or(std::array<std::string, 6>{});
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // What counts is whether a value is present, not whether it is filled: a fixed empty string
    // blanks the source's cell.
    if (fixed[i]) cells[i] = *fixed[i];
  }
  return {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]};
}

// Writes to job only on success. The temp field of the row stays empty, and by that ReconcileWork
// tells a conversion from a copy.
MirrorStep BeginConversion(MirrorContext& context, const MirrorAction& action,
                           MirrorOutputJob* job) {
  const std::string& mirror = context.folders.mirror;
  MirrorRecord& own = context.records->own();
  MirrorOutputJob j;
  j.sourcePath = Absolute(context.folders.library, action.source);
  j.outputPath = Absolute(mirror, action.output);
  if (!PrepareWork(context, action, j.work)) return LeftAlone();
  if (!j.work.replaces.empty() && j.work.replaces == action.output)
    j.replaceOnly = FileIdentity{static_cast<dev_t>(j.work.replacesStamp.device),
                                 static_cast<ino_t>(j.work.replacesStamp.inode)};
  if (auto error = MakeFoldersInside(mirror, FolderOf(j.outputPath))) return Fail(*error);
  if (const SqlStatus status = own.BeginWork(j.work); !status.ok()) return RecordError(own, status);
  *job = std::move(j);
  return {};
}

MirrorStep NoteConversionFile(const std::string& recordPath, const std::string& source,
                              const FileIdentity& file) {
  MirrorRecord::Opened opened = MirrorRecord::Open(recordPath, false);
  if (!opened.record) return RecordError(recordPath, opened.status);
  // Only inode and device are filled in, which are what identifies the file; the size and times of
  // this stamp mean nothing.
  MirrorStamp stamp;
  stamp.inode = static_cast<std::uint64_t>(file.inode);
  stamp.device = static_cast<std::uint64_t>(file.device);
  const SqlStatus status = opened.record->NoteTempFile(source, stamp);
  return status.ok() ? MirrorStep{} : RecordError(*opened.record, status);
}

MirrorStep FinishConversion(MirrorContext& context, const MirrorAction& action,
                            MirrorOutputJob& job, const ConversionResult& result,
                            const SourceDigests* digests) {
  // The row is dropped, but the caller gets the conversion's own reason, even if dropping fails.
  if (!result.converted()) {
    static_cast<void>(AbandonConversion(context, job));
    return Fail(result.reason);
  }
  const std::string& mirror = context.folders.mirror;
  MirrorRecord& own = context.records->own();
  MirrorWork& w = job.work;
  const std::string output = result.output.empty() ? job.outputPath : result.output;
  // The slash matters: without it, "/data/m2/x.mp3" would pass as inside "/data/m". Relative
  // depends on this check.
  if (!output.starts_with(mirror + "/"))
    return Fail("Die Ausgabedatei \"" + output + "\" liegt nicht im Spiegelordner.");
  const auto stamp = MirrorStampOf(output);
  if (!stamp) return Fail("Die Ausgabedatei \"" + output + "\" ist verschwunden.");
  // If the conversion reported which file it made, the one at the path must be that file, or a
  // stranger's stamp would be recorded as the output's.
  if (result.outputIdentity &&
      (static_cast<std::uint64_t>(result.outputIdentity->inode) != stamp->inode ||
       static_cast<std::uint64_t>(result.outputIdentity->device) != stamp->device))
    return Fail("Die Ausgabedatei \"" + output + "\" ist inzwischen eine andere.");
  // The conversion may have ended under another name than planned. The entry takes the real one
  // before RemoveReplaced compares it with the old output's path.
  w.entry.output = Relative(mirror, output);
  TakeDigests(w, job.sourcePath, digests);
  CheckSourceStamp(w, job.sourcePath, action.sourceStamp);
  RemoveReplaced(mirror, w);
  const SqlStatus status = own.FinishWork(FinishedEntry(w, *stamp));
  return status.ok() ? MirrorStep{} : RecordError(own, status);
}

MirrorStep AbandonConversion(MirrorContext& context, MirrorOutputJob& job) {
  MirrorRecord& own = context.records->own();
  const SqlStatus status = own.DropWork(job.work.entry.source);
  return status.ok() ? MirrorStep{} : RecordError(own, status);
}

MirrorStep ApplyMirrorAction(MirrorContext& context, const MirrorAction& action,
                             const MirrorTagging& tagging) {
  switch (action.kind) {
    case MirrorActionKind::Retag:
    case MirrorActionKind::Copy: {
      CopyJob job;
      if (MirrorStep begun = BeginCopy(context, action, job); !begun.ok || begun.leftAlone)
        return begun;
      MirrorStep filled = FillWithoutEncoder(context, action, job, tagging);
      // From here a temporary file and a row exist, so each early end has to clear both. The
      // result of the clearing is ignored in favour of the one that stopped the action.
      if (!filled.ok || filled.leftAlone) {
        static_cast<void>(AbandonCopy(context, job));
        return filled;
      }
      return CommitCopy(context, action, job);
    }
    case MirrorActionKind::Remove:
      return RemoveOutput(context, action);
    case MirrorActionKind::Skip:
      if (action.refresh) return RecordRefreshed(context, {&action, 1});
      return {};
    default:
      return {};
  }
}

MirrorStep RecordRefreshed(MirrorContext& context, std::span<const MirrorAction> actions) {
  std::vector<MirrorEntry> entries;
  const std::int64_t now = WallClockNs();
  for (const MirrorAction& a : actions) {
    if (a.kind != MirrorActionKind::Skip || !a.refresh) continue;
    // The row found may come from another record file. Its copy goes into this run's own file with
    // a newer time, and the other file is not touched.
    const MirrorEntry* recorded = context.records->Find(a.source);
    if (recorded == nullptr) continue;
    MirrorEntry e = *recorded;
    e.sourceStamp = a.sourceStamp;
    e.audioHash = a.audioHash;
    e.tagsHash = a.tagsHash;
    e.writtenNs = now;
    entries.push_back(std::move(e));
  }
  MirrorRecord& own = context.records->own();
  const SqlStatus status = own.PutEntries(entries);
  return status.ok() ? MirrorStep{} : RecordError(own, status);
}

SqlStatus ReconcileWork(MirrorRecord& record, const std::string& mirror,
                        std::vector<std::string>& notes) {
  std::vector<MirrorWork> work;
  if (SqlStatus status = record.LoadWork(work); !status.ok()) return status;
  for (const MirrorWork& w : work) {
    const std::string output = Absolute(mirror, w.entry.output);
    const bool conversion = w.temp.empty();
    const std::string temp = conversion ? std::string() : Absolute(mirror, w.temp);
    std::optional<MirrorStamp> tempStamp;
    if (conversion) {
      // A conversion's own temporary files, named after their process, are left by a kill.
      if (RemoveStaleTempFiles(FolderOf(output)) > 0)
        notes.push_back("Unfertige Dateien in \"" + FolderOf(output) + "\" entfernt.");
    } else {
      // Copies made by a tag writer are found by the temporary file's name, so they can be cleared
      // even if that file itself is gone.
      RemoveTagWriterCopies(temp);
      tempStamp = MirrorStampOf(temp);
    }
    const auto outStamp = MirrorStampOf(output);
    // Made when the output is the conversion's file, or the temporary one (a hard link of it,
    // where the rename was made by link and unlink).
    const bool made =
        outStamp && (conversion ? ConversionMade(w, *outStamp)
                                : SameFile(*outStamp, w.tempFile) &&
                                      (!tempStamp || SameFile(*tempStamp, w.tempFile)));
    // Removed in both cases: for finished work this takes away only the second name of the output,
    // for unfinished work the file itself.
    if (tempStamp) RemoveFile(temp);
    SqlStatus status;
    if (made) {
      // The killed run may have done this already; RemoveReplaced does nothing when the old output
      // is gone.
      RemoveReplaced(mirror, w);
      status = record.FinishWork(FinishedEntry(w, *outStamp));
      notes.push_back("Unterbrochen, aber fertig: \"" + output + "\" aufgezeichnet.");
    } else {
      status = record.DropWork(w.entry.source);
      if (tempStamp) notes.push_back("Unfertige Datei \"" + temp + "\" entfernt.");
    }
    // The first failure ends the loop, and the rows not yet handled stay in the record for a later
    // run.
    if (!status.ok()) return status;
  }
  return {};
}

}  // namespace sonvia::convert
