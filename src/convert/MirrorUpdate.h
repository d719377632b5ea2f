#pragma once
// Changing a mirror so that a kill at any moment, followed by another run, leaves the mirror an
// uninterrupted run leaves. Every output is made under a temporary name recorded beforehand
// (a work row: what is to be made, where, and which file the temporary one is), renamed into
// place, and only then recorded as made. A run first finishes or undoes what such rows say.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CarriedTags.h"
#include "ConversionResult.h"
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
  // The run measures loudness: a retagged output keeps its measured values, the source's own
  // ReplayGain and R128 tags are not carried over them.
  bool measuredLoudness = false;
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

// A conversion begun: its work is recorded; the conversion makes its own temporary output
// (TempOutput) and gives it the output's name.
struct MirrorOutputJob {
  MirrorWork work;
  std::string sourcePath;  // absolute
  std::string outputPath;  // absolute: where the output goes
  // The file the conversion may replace there (the recorded output, as it is now): its
  // Conversion::replaceOnly. Nothing: nothing may be replaced.
  std::optional<FileIdentity> replaceOnly;
};

// Begins a Convert or Reconvert action, on the batch's thread before the conversion starts:
// checks that the recorded output it replaces is still as recorded (else leftAlone), makes the
// folders on the way and records the work.
MirrorStep BeginConversion(MirrorContext& context, const MirrorAction& action,
                           MirrorOutputJob* job);

// From the conversion's own thread (a connection of its own), once its temporary output exists
// and before it takes the output's name: records which file it is (TempOutput::fd(), fstat), so
// that a run after a kill knows the output by its identity. Without it a run after a kill takes
// a file at the output's name as the conversion's when it is not the replaced one and is newer
// than the work.
MirrorStep NoteConversionFile(const std::string& recordPath, const std::string& source,
                              const FileIdentity& file);

// The conversion committed (result.converted(): the output stands at result.output, by
// preference job.outputPath): removes the output it replaced when that stood elsewhere and
// records the entry. digests: the source's, read while it was converted (DigestSource on the
// conversion's thread); null takes those of the plan, or reads them now.
MirrorStep FinishConversion(MirrorContext& context, const MirrorAction& action,
                            MirrorOutputJob& job, const ConversionResult& result,
                            const SourceDigests* digests);

// The conversion failed or was cancelled (its temporary output is gone with it): the work is
// dropped, the recorded output stays as it was.
MirrorStep AbandonConversion(MirrorContext& context, MirrorOutputJob& job);

// Carries out an action that needs no encoder: Retag (the recorded output copied beside itself,
// tagged, renamed into place), Copy (the source copied, tagged, renamed into place), Remove
// (the output, when still as recorded, then its row; emptied folders go too), Skip with
// refresh (the row's new stamps). Convert and Reconvert are the batch's; the rest do nothing.
MirrorStep ApplyMirrorAction(MirrorContext& context, const MirrorAction& action,
                             const MirrorTagging& tagging);

// Records the new stamps of many Skip actions with refresh in one transaction.
MirrorStep RecordRefreshed(MirrorContext& context, std::span<const MirrorAction> actions);

// Finishes or undoes the work an earlier run of this record left (killed): a temporary file
// that was not renamed is removed (and the hidden temporary files of dead conversions in the
// output's folder); an output that was (the temporary file's identity now under the output's
// name) is recorded, and the output it replaced removed. German notes of what was done go to
// notes.
[[nodiscard]] SqlStatus ReconcileWork(MirrorRecord& record, const std::string& mirror,
                                      std::vector<std::string>& notes);

// The temporary name of a retagged or copied output of source in the record file recordName:
// hidden, the same in every run, different for every source and record file, with the output's
// extension.
std::string MirrorTempPath(const std::string& outputPath, const std::string& recordName,
                           const std::string& source);

}  // namespace sonvia::convert
