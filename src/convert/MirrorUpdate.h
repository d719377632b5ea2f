#pragma once
// Changing a mirror so that a kill at any moment, followed by another run, leaves the mirror an
// uninterrupted run leaves. Every output is made under a temporary name recorded beforehand
// (a work row: what is to be made, where, and which file the temporary one is), renamed into
// place, and only then recorded as made. A run first finishes or undoes what such rows say.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "CarriedTags.h"
#include "EncoderArguments.h"
#include "MirrorFolders.h"
#include "MirrorPlan.h"
#include "MirrorRecords.h"
#include "MirrorTags.h"

namespace sonvia::convert {

// What every change of one run needs. The record is written by one thread at a time.
struct MirrorContext {
  MirrorFolders folders;
  MirrorRecords* records = nullptr;  // its own() file is written
  std::string fingerprint;           // of the run's settings: recorded with every output
};

// How outputs made without an encoder get their tags.
struct MirrorTagging {
  // The six cells for an output of the source (its tags, the run's fixed cells applied).
  std::function<TagTexts(const std::string& sourcePath)> cells;
  bool carryOver = true;  // the cover and further tags too (retagged outputs)
};

// The cells of a source as the tag readers give them, fixed cells (artist, title, album, genre,
// year, track) put over them.
TagTexts MirrorCellsOf(const std::string& sourcePath,
                       const std::array<std::optional<std::string>, 6>& fixed);

// What a step came to. The caller must look at it.
struct [[nodiscard]] MirrorStep {
  bool ok = true;
  bool leftAlone = false;  // the output changed since the plan, or its place was taken
  std::string error;       // German, when not ok
};

// An output begun: its work is recorded and its temporary file exists, empty.
struct MirrorOutputJob {
  MirrorWork work;
  std::string sourcePath;  // absolute
  std::string tempPath;    // absolute: to be written
  std::string outputPath;  // absolute: where it goes
};

// Begins the output of action (Convert, Reconvert, Retag or Copy): records the work, makes the
// folders on the way and the empty temporary file (hidden, with the output's extension) that
// the output is then written to.
MirrorStep BeginOutput(MirrorContext& context, const MirrorAction& action, MirrorOutputJob* job);

// The temporary file is complete and closed: syncs it, renames it into place (over the output
// it replaces when that is still as recorded; never over any other file), removes the replaced
// output when it stood elsewhere, and records the entry. digests: the source's, read while it
// was converted; null takes those of the plan, or reads them now.
MirrorStep CommitOutput(MirrorContext& context, const MirrorAction& action, MirrorOutputJob& job,
                        const SourceDigests* digests);

// Gives the output up (failed, cancelled): removes the temporary file and the work.
MirrorStep AbandonOutput(MirrorContext& context, MirrorOutputJob& job);

// Carries out an action that needs no encoder: Retag (the recorded output copied beside itself,
// tagged, renamed into place), Copy (the source copied, tagged, renamed into place), Remove
// (the output, when still as recorded, then its row; emptied folders go too), Skip with
// refresh (the row's new stamps). Convert and Reconvert are the batch's; the rest do nothing.
MirrorStep ApplyMirrorAction(MirrorContext& context, const MirrorAction& action,
                             const MirrorTagging& tagging);

// Records the new stamps of many Skip actions with refresh in one transaction.
MirrorStep RecordRefreshed(MirrorContext& context, std::span<const MirrorAction> actions);

// Finishes or undoes the work an earlier run of this record left (killed): a temporary file
// that was not renamed is removed; an output that was (the temporary file's identity now under
// the output's name) is recorded, and the output it replaced removed. German notes of what was
// done go to notes.
[[nodiscard]] SqlStatus ReconcileWork(MirrorRecord& record, const std::string& mirror,
                                      std::vector<std::string>& notes);

// The temporary name of source's output in the record file recordName: hidden, the same in
// every run, different for every source and record file, with the output's extension.
std::string MirrorTempPath(const std::string& outputPath, const std::string& recordName,
                           const std::string& source);

}  // namespace sonvia::convert
