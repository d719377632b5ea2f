#pragma once
// What a mirror run is to do: one action per file of the library (and per file of the mirror
// that the mirror did not make), with its reason, decided from the record and the files' stamps.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MirrorFiles.h"
#include "MirrorFolders.h"
#include "MirrorRecord.h"
#include "MirrorRecords.h"
#include "MirrorShard.h"

namespace sonvia::convert {

enum class MirrorActionKind {
  Convert,    // no output yet: encode one
  Reconvert,  // encode the output again, replacing the recorded one once the new one stands
  Retag,      // the sound is the same: set the output's tags, no encoding
  Copy,       // copy the source (a source in the target format, or a folder picture)
  Remove,     // the source is gone: remove its output and row (--prune)
  Orphan,     // the source is gone: its output is listed, and kept
  Skip,       // up to date
  LeftAlone,  // a file the mirror did not make, or an output changed since: not touched
  Failed,     // the output cannot be named (error)
};
inline constexpr std::size_t kMirrorActionKinds = 9;

enum class MirrorReason {
  NewSource,        // Convert, Copy
  OutputMissing,    // Convert, Copy: the recorded output is gone
  AudioChanged,     // Reconvert, Copy: the sound of the source is not the recorded one
  SettingsChanged,  // Reconvert, Copy: other settings, or copied where it is now encoded (or back)
  TagsChanged,      // Retag, Copy
  PictureChanged,   // Copy: a folder picture changed
  SourceGone,       // Remove, Orphan
  UpToDate,         // Skip
  NotMadeHere,      // LeftAlone: a file the mirror did not make (in its place, or anywhere)
  ChangedByUser,    // LeftAlone: the output's size or time is not the recorded one
  Unnamed,          // Failed
};

struct MirrorAction {
  MirrorActionKind kind = MirrorActionKind::Skip;
  MirrorReason reason = MirrorReason::UpToDate;
  MirrorEntryKind entry = MirrorEntryKind::Converted;  // what the output is (or was)
  std::string source;     // relative to the library; "" for a file of the mirror alone
  std::string output;     // relative to the mirror: the output to make, keep or remove
  std::string oldOutput;  // relative to the mirror: the recorded output it replaces ("" none)
  MirrorStamp oldOutputStamp;
  MirrorStamp sourceStamp;          // as the plan saw the source
  std::string audioHash, tagsHash;  // the source's, when known (else found when recorded)
  bool refresh = false;             // Skip: new stamps of an unchanged source, to be recorded
  std::string error;                // Failed: why, in German
};

// The output path a source would get (absolute, inside the mirror), from its tags by the run's
// naming; or why it cannot be named (German).
struct ExpectedOutput {
  std::string path;
  std::string error;
};
using OutputNamer = std::function<ExpectedOutput(const std::string& sourcePath)>;

struct MirrorOptions {
  bool prune = false;
  // --copy-same-format: sources with one of these extensions (lower case, with the dot: the
  // target format's own) are copied instead of encoded. Empty: every source is encoded.
  std::vector<std::string> copyExtensions;
  bool folderPictures = true;
  int readers = 0;  // threads that read changed sources; 0: as many as there are cores (up to 8)
};

struct MirrorPlanInput {
  MirrorFolders folders;
  const MirrorRecords* records = nullptr;
  std::string fingerprint;  // SettingsFingerprint of the run
  OutputNamer namer;
  MirrorOptions options;
  // Only these sources (relative to the library), one action each in this order: nothing is
  // walked, and no gone source or file of the mirror alone is planned (a window's list).
  // Nothing: the whole library (or the shard's share of it).
  std::optional<std::vector<std::string>> sources = std::nullopt;
};

struct MirrorPlan {
  std::vector<MirrorAction> actions;  // sources in path order, then gone ones, then strangers
  std::array<int, kMirrorActionKinds> counts{};
  int sourcesRead = 0;  // sources whose sound and tags the plan had to read
  std::string error;    // German: the library could not be read (no actions then)

  int Count(MirrorActionKind kind) const { return counts[static_cast<std::size_t>(kind)]; }
};

// Decides every action. Reads the audio and tags of a source only when its stamps are not the
// recorded ones (or it was modified in the second its row was written: "racily clean"), and
// names a source (through the namer) only when an output is to be made for it.
MirrorPlan PlanMirror(const MirrorPlanInput& input);

// "cover.jpg", "folder.png", "front.webp" and the like: a folder picture, in any letter case
// (cover, folder, front, back, album, albumart, albumartsmall; jpg, jpeg, png, webp).
bool IsFolderPicture(const std::string& name);

// German words for the plan's lines and summary: "konvertieren", "übersprungen"...
// The words of an action kind: planned ("konvertieren"), done ("konvertiert"), and its name
// for programs ("convert").
struct MirrorActionWords {
  const char* plan;
  const char* done;
  const char* name;
};
const MirrorActionWords& WordsOf(MirrorActionKind kind);
// The words of a reason: for people ("neue Datei") and for programs ("new_source").
struct MirrorReasonWords {
  const char* text;
  const char* name;
};
const MirrorReasonWords& WordsOf(MirrorReason reason);
const char* MirrorActionText(MirrorActionKind kind);
const char* MirrorReasonText(MirrorReason reason);

}  // namespace sonvia::convert
