/*
 * Builds the plan of a mirror run in passes over one list of sources. Walk or TakeGiven fills the
 * list, LookUp joins it with the record, ReadChanged hashes the sources whose stamps cannot be
 * relied on, and Decide turns each into one action. For a run without a given list, PlanGone then
 * adds recorded sources that are gone and, if the shard is the whole library, PlanStrangers adds
 * files of the mirror that nobody claims. The passes share found_, seen_ and planned_, so their
 * order matters. Nothing on the disk is changed here.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "FileIdentity.h"
#include "MirrorPlan.h"
#include "MirrorTags.h"
#include "Naming.h"
#include "SourceWalk.h"

namespace sonvia::convert {
namespace {

constexpr std::int64_t kSecondNs = 1000000000;

// One source on its way through the passes. entry points into the entries of the records, so these
// must not change while the planner runs.
struct Found {
  std::string rel;
  MirrorStamp stamp;
  MirrorEntryKind want = MirrorEntryKind::Converted;
  const MirrorEntry* entry = nullptr;
  bool missing = false;  // a given source that is not there
  bool changed = false;  // not as recorded: to be read
  // Unchanged, but recorded without its hashes (after a kill): read to fill them in.
  bool unknown = false;
  // Filled by a reader thread, and only when changed is set.
  SourceDigests digests;
};

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Modified in the second its row was written, or later: it may have changed again within the
// same tick of the clock after the row was written, with the same stamps.
bool RacilyClean(const MirrorEntry& entry) {
  // The integer division rounds the writing time down to its full second. For a row written at
  // 12.7 s the limit is 12.0 s: a source modified at 12.3 s is read again, one modified at 11.9 s
  // is not.
  return entry.sourceStamp.modifiedNs >= entry.writtenNs / kSecondNs * kSecondNs;
}

std::string ExtensionAsWritten(const std::string& path) {
  const std::string name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  // A dot at the start of the name marks a hidden file, not an extension. Looking in the name
  // alone keeps a dot in a folder's name out of it.
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

int ReaderCount(int wanted, std::size_t work) {
  // hardware_concurrency() may return 0, which the clamp raises to 1; a wanted count above 8 is
  // lowered too. There are never more threads than sources: 16 cores and 3 sources give 3.
  int count = wanted > 0 ? wanted : static_cast<int>(std::thread::hardware_concurrency());
  count = std::clamp(count, 1, 8);
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), work));
}

class Planner {
 public:
  // Keeps references only: the input and its records must outlive the planner, and records must
  // not be null.
  explicit Planner(const MirrorPlanInput& in) : in_(in), records_(*in.records) {}

  MirrorPlan Run() {
    if (in_.sources) {
      TakeGiven(*in_.sources);
    } else if (!Walk()) {
      return std::move(plan_);
    }
    // LookUp needs the complete list, since it keeps entry pointers and marks per source, and
    // ReadChanged must be done before Decide compares the hashes.
    LookUp();
    ReadChanged();
    plan_.actions.reserve(found_.size() + records_.entries().size() / 8);
    for (Found& f : found_)
      Decide(f);
    // Frees the list before the remaining passes; the actions hold copies of what they need from
    // it.
    std::vector<Found>().swap(found_);
    if (in_.sources) return std::move(plan_);
    PlanGone();
    // planned_ holds the outputs of this shard alone, so with a partial shard a file that another
    // share is to make would look like a stranger.
    if (records_.shard().whole()) PlanStrangers();
    return std::move(plan_);
  }

 private:
  std::string LibraryPath(const std::string& rel) const { return in_.folders.library + "/" + rel; }
  std::string MirrorPath(const std::string& rel) const { return in_.folders.mirror + "/" + rel; }

  MirrorEntryKind Want(const std::string& rel, bool picture) const {
    if (picture) return MirrorEntryKind::Picture;
    const auto& copy = in_.options.copyExtensions;
    const std::string ext = LowerExtensionOf(rel);
    return std::find(copy.begin(), copy.end(), ext) != copy.end() ? MirrorEntryKind::Copied
                                                                  : MirrorEntryKind::Converted;
  }

  bool Walk() {
    const bool pictures = in_.options.folderPictures;
    FolderWalk walk(in_.folders.library, [pictures](const std::string& name) {
      return IsSupportedSource(name) || (pictures && IsFolderPicture(name));
    });
    if (!walk.opened()) {
      plan_.error = "Die Bibliothek \"" + in_.folders.library + "\" kann nicht gelesen werden.";
      return false;
    }
    std::unordered_set<std::string> soundFolders;
    // The resolved library path has no trailing slash, so one more character is cut:
    // "/lib/A/x.flac" becomes "A/x.flac".
    const std::size_t skip = in_.folders.library.size() + 1;
    while (auto path = walk.Next()) {
      std::string rel = path->substr(skip);
      const bool picture = !IsSupportedSource(rel);
      // Noted before the shard test, so that a picture of this shard is kept even when the sound
      // beside it belongs to another one.
      if (!picture) soundFolders.insert(FolderOf(rel));
      if (!InShard(records_.shard(), rel)) continue;
      const auto stamp = MirrorStampOf(*path);
      // Vanished since the walk saw it, or not a regular file.
      if (!stamp) continue;
      Found f;
      // Must come before the next line, which moves rel away.
      f.want = Want(rel, picture);
      f.rel = std::move(rel);
      f.stamp = *stamp;
      found_.push_back(std::move(f));
    }
    // Pictures only of folders with sound in them: those the mirror has a folder for.
    std::erase_if(found_, [&soundFolders](const Found& f) {
      return f.want == MirrorEntryKind::Picture && !soundFolders.contains(FolderOf(f.rel));
    });
    return true;
  }

  // Keeps a source that is not there as a missing entry instead of dropping it, so that each given
  // source still gets its action. Given sources are never taken as pictures.
  void TakeGiven(const std::vector<std::string>& sources) {
    for (const std::string& rel : sources) {
      Found f;
      f.want = Want(rel, false);
      f.rel = rel;
      const auto stamp = MirrorStampOf(LibraryPath(rel));
      f.missing = !stamp;
      if (stamp) f.stamp = *stamp;
      found_.push_back(std::move(f));
    }
  }

  // The record's entry of each source found, and whether it is to be read.
  void LookUp() {
    // One mark per recorded entry, by its index; PlanGone later looks at the entries left
    // unmarked.
    seen_.assign(records_.entries().size(), false);
    for (Found& f : found_) {
      if (f.missing) continue;
      f.entry = records_.Find(f.rel);
      if (f.entry == nullptr) continue;
      // The distance from the first entry is the index, which holds because Find returns a pointer
      // into that same array.
      seen_[static_cast<std::size_t>(f.entry - records_.entries().data())] = true;
      f.changed = !SameSourceStamp(f.entry->sourceStamp, f.stamp) || RacilyClean(*f.entry);
      // Worked out before changed takes it in on the next line: Decide must still tell a source
      // without recorded hashes from one whose stamps differ.
      f.unknown = !f.changed && f.entry->audioHash.empty();
      f.changed = f.changed || f.unknown;
    }
  }

  // The sound and tags of the changed sources, read on several threads (each a slot of its own).
  void ReadChanged() {
    std::vector<Found*> work;
    for (Found& f : found_) {
      if (f.changed) work.push_back(&f);
    }
    plan_.sourcesRead = static_cast<int>(work.size());
    if (work.empty()) return;
    // fetch_add gives every index to exactly one thread. Each thread writes only to the digests of
    // its own source, so no lock is needed as long as found_ is not resized meanwhile.
    std::atomic<std::size_t> next{0};
    auto read = [this, &work, &next] {
      for (std::size_t i; (i = next.fetch_add(1)) < work.size();) {
        Found& f = *work[i];
        const std::string path = LibraryPath(f.rel);
        f.digests = f.want == MirrorEntryKind::Picture ? DigestPicture(path) : DigestSource(path);
      }
    };
    // Declared after everything the threads use, so it is destroyed first: the jthreads join
    // there, and all digests are complete when the function returns.
    std::vector<std::jthread> readers;
    for (int i = ReaderCount(in_.options.readers, work.size()); i > 0; --i)
      readers.emplace_back(read);
  }

  // Actions enter the plan only through here, which keeps counts in step with the list.
  void Add(MirrorAction action) {
    ++plan_.counts[static_cast<std::size_t>(action.kind)];
    plan_.actions.push_back(std::move(action));
  }

  // Fills in what is known of the source without naming an output: a recorded source starts with
  // its recorded output, a new one with an empty path.
  MirrorAction ActionFor(const Found& f, MirrorActionKind kind, MirrorReason reason) const {
    MirrorAction a;
    a.kind = kind;
    a.reason = reason;
    a.entry = f.want;
    a.source = f.rel;
    a.sourceStamp = f.stamp;
    if (f.entry != nullptr) {
      a.output = f.entry->output;
      // An unchanged source's hashes are the recorded ones (a skip records nothing).
      if (!f.changed && kind != MirrorActionKind::Skip) {
        a.audioHash = f.entry->audioHash;
        a.tagsHash = f.entry->tagsHash;
      }
    }
    // After a failed read both hashes stay empty, and the old ones are not passed off as current.
    if (f.changed && f.digests.ok()) {
      a.audioHash = f.digests.audio;
      a.tagsHash = f.digests.tags;
    }
    return a;
  }

  // Which source's recorded output each output path is.
  const std::unordered_map<std::string, std::string>& Owners() {
    // Built on first use, so a given list in which nothing has to be made does without it.
    if (!ownersBuilt_) {
      owners_.reserve(records_.entries().size());
      for (const MirrorEntry& e : records_.entries())
        owners_.emplace(e.output, e.source);
      ownersBuilt_ = true;
    }
    return owners_;
  }

  // The output for f, named and made unique, into action (kind and reason as given); a source
  // whose place is taken by a file the mirror did not make is left alone.
  void PlanOutput(const Found& f, MirrorActionKind kind, MirrorReason reason) {
    // Starts from the source's facts; Name and the checks below may still turn the action into
    // Failed or LeftAlone.
    MirrorAction a = ActionFor(f, kind, reason);
    if (f.entry != nullptr) {
      a.oldOutput = f.entry->output;
      a.oldOutputStamp = f.entry->outputStamp;
    }
    // Name has already set the kind, reason and error of the failed action.
    if (!Name(f, a)) return Add(std::move(a));
    const auto& owners = Owners();
    // A path is taken when this run has planned it or when it is recorded for another source. The
    // source's own recorded output is not taken, so it can keep its name. The disk is not asked
    // here: a stranger's file in the way leads to LeftAlone below, not to another name.
    auto taken = [this, &owners, &f](const std::string& rel) {
      if (planned_.contains(rel)) return true;
      const auto it = owners.find(rel);
      return it != owners.end() && it->second != f.rel;
    };
    a.output = FirstFreePathBy(a.output, taken);
    // Only the source's own recorded output may already exist at the path; it is the one to be
    // replaced.
    const bool own = f.entry != nullptr && f.entry->output == a.output;
    if (!own && PathExists(MirrorPath(a.output))) {
      a.kind = MirrorActionKind::LeftAlone;
      a.reason = MirrorReason::NotMadeHere;
      // Nothing is made, so nothing is replaced either, and the recorded output stays.
      a.oldOutput.clear();
    }
    // Done for a source left alone too; otherwise PlanStrangers would list the file in its place a
    // second time.
    planned_.insert(a.output);
    Add(std::move(a));
  }

  // The output's path relative to the mirror; false (a Failed action) when it has none.
  bool Name(const Found& f, MirrorAction& a) const {
    if (f.want == MirrorEntryKind::Picture) {
      a.output = f.rel;
      return true;
    }
    // A picture returned above with its library path unchanged, so the namer is asked for sound
    // files only.
    const ExpectedOutput named = in_.namer(LibraryPath(f.rel));
    const std::string& mirror = in_.folders.mirror;
    // The test below wants the mirror, a slash and at least one more character. With the mirror
    // "/m", "/m/a.mp3" passes and becomes "a.mp3", while "/m2/a.mp3" and "/m/" are refused.
    std::string problem = named.error;
    if (problem.empty() &&
        !(named.path.size() > mirror.size() + 1 && named.path.starts_with(mirror + "/")))
      problem = "Der Name der Ausgabedatei führt aus dem Spiegelordner hinaus.";
    if (!problem.empty()) {
      a.kind = MirrorActionKind::Failed;
      a.reason = MirrorReason::Unnamed;
      a.error = problem;
      // A failed action must not name a recorded output as one to be replaced.
      a.oldOutput.clear();
      return false;
    }
    a.output = named.path.substr(mirror.size() + 1);
    if (f.want == MirrorEntryKind::Copied) {
      // A copy keeps its own container's extension.
      const std::string ext = ExtensionAsWritten(a.output);
      // Cuts the named extension and adds the source's as written: "A/x.mp3" for a source "b.MP3"
      // becomes "A/x.MP3".
      a.output = a.output.substr(0, a.output.size() - ext.size()) + ExtensionAsWritten(f.rel);
    }
    return true;
  }

  MirrorActionKind MakeKind(const Found& f, bool again) const {
    if (f.want != MirrorEntryKind::Converted) return MirrorActionKind::Copy;
    return again ? MirrorActionKind::Reconvert : MirrorActionKind::Convert;
  }

  // The first rule that holds decides. The state of the output comes before the changes of the
  // source, and a change of sound or settings before one of tags, because making the output again
  // covers the tags as well.
  void Decide(const Found& f) {
    if (f.missing) {
      MirrorAction failed = ActionFor(f, MirrorActionKind::Failed, MirrorReason::Unnamed);
      failed.error = "Die Quelldatei kann nicht geöffnet werden.";
      return Add(std::move(failed));
    }
    const MirrorEntry* e = f.entry;
    if (e == nullptr) return PlanOutput(f, MakeKind(f, false), MirrorReason::NewSource);
    const auto out = MirrorStampOf(MirrorPath(e->output));
    if (!out) return PlanOutput(f, MakeKind(f, false), MirrorReason::OutputMissing);
    // Comes before all comparisons of the source, so that an output altered since its recording is
    // left alone even when the source has changed too.
    if (!SameOutputStamp(*out, e->outputStamp))
      return Add(ActionFor(f, MirrorActionKind::LeftAlone, MirrorReason::ChangedByUser));
    // A source recorded as copied but now to be encoded, or the other way round, counts as changed
    // settings.
    const bool settingsChanged = e->fingerprint != in_.fingerprint || e->kind != f.want;
    // A source that could not be read counts as changed. One recorded without hashes does not,
    // since there is nothing to compare with. One read only for its stamps, with the same hash as
    // recorded, falls through to a Skip with refresh.
    const bool soundChanged =
        f.changed && (!f.digests.ok() || (!f.unknown && f.digests.audio != e->audioHash));
    // Pictures are settled here, before the settings are looked at: other encoder settings do not
    // cause a new copy.
    if (f.want == MirrorEntryKind::Picture) {
      if (soundChanged) return PlanOutput(f, MirrorActionKind::Copy, MirrorReason::PictureChanged);
      MirrorAction skip = ActionFor(f, MirrorActionKind::Skip, MirrorReason::UpToDate);
      skip.refresh = f.changed;
      return Add(std::move(skip));
    }
    if (soundChanged) return PlanOutput(f, MakeKind(f, true), MirrorReason::AudioChanged);
    if (settingsChanged) return PlanOutput(f, MakeKind(f, true), MirrorReason::SettingsChanged);
    if (f.changed && !f.unknown && f.digests.tags != e->tagsHash) {
      const auto kind =
          f.want == MirrorEntryKind::Copied ? MirrorActionKind::Copy : MirrorActionKind::Retag;
      return PlanOutput(f, kind, MirrorReason::TagsChanged);
    }
    MirrorAction skip = ActionFor(f, MirrorActionKind::Skip, MirrorReason::UpToDate);
    // A source that was read but found the same has its new stamps and hashes recorded, so that
    // the next run need not read it for the same reason.
    skip.refresh = f.changed;
    Add(std::move(skip));
  }

  // Recorded sources of the shard that the walk did not find, or that are no longer mirrored
  // (a picture of a folder without sound, or with pictures turned off).
  void PlanGone() {
    const auto& entries = records_.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const MirrorEntry& e = entries[i];
      // Entries of other shards are passed over: the walk never marked them, which does not mean
      // that they are gone.
      if (seen_[i] || !InShard(records_.shard(), e.source)) continue;
      // A sound file that still exists is not gone, even if the walk did not list it. Pictures
      // skip this test, since the walk drops some of them on purpose while they still exist.
      if (e.kind != MirrorEntryKind::Picture && PathExists(LibraryPath(e.source))) continue;
      MirrorAction a;
      a.entry = e.kind;
      a.source = e.source;
      a.output = e.output;
      a.oldOutput = e.output;
      a.oldOutputStamp = e.outputStamp;
      a.reason = MirrorReason::SourceGone;
      const auto out = MirrorStampOf(MirrorPath(e.output));
      // An output that is itself missing goes the other way, so that with pruning its row is still
      // planned for removal.
      if (out && !SameOutputStamp(*out, e.outputStamp)) {
        a.kind = MirrorActionKind::LeftAlone;
        a.reason = MirrorReason::ChangedByUser;
      } else {
        a.kind = in_.options.prune ? MirrorActionKind::Remove : MirrorActionKind::Orphan;
      }
      gone_.push_back(std::move(a));
    }
    // Gathered apart and sorted by source, so that the plan's order does not depend on the order
    // of the record.
    std::sort(gone_.begin(), gone_.end(),
              [](const MirrorAction& a, const MirrorAction& b) { return a.source < b.source; });
    for (MirrorAction& a : gone_)
      Add(std::move(a));
  }

  // Files in the mirror that no record names and no action makes, in path order.
  void PlanStrangers() {
    // Runs after every other pass, when planned_ is complete; an output about to be made is thus
    // no stranger.
    const auto& owners = Owners();
    std::vector<std::string> strangers;
    ListFiles(in_.folders.mirror, "", [&](std::string rel) {
      if (!owners.contains(rel) && !planned_.contains(rel)) strangers.push_back(std::move(rel));
    });
    std::sort(strangers.begin(), strangers.end());
    for (std::string& rel : strangers) {
      MirrorAction a;
      a.kind = MirrorActionKind::LeftAlone;
      a.reason = MirrorReason::NotMadeHere;
      a.output = std::move(rel);
      Add(std::move(a));
    }
  }

  // The files below root/rel by their names alone (no stat where the folder tells the type):
  // hidden ones left out, links to folders not followed.
  static void ListFiles(const std::string& root, const std::string& rel,
                        const std::function<void(std::string)>& take) {
    const std::string folder = rel.empty() ? root : root + "/" + rel;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    // A folder that cannot be opened adds nothing to the list and does not stop the run.
    if (!dir) return;
    std::vector<std::string> below;
    while (const dirent* entry = ::readdir(dir.get())) {
      if (entry->d_name[0] == '.') continue;
      std::string name = rel.empty() ? entry->d_name : rel + "/" + entry->d_name;
      unsigned char type = entry->d_type;
      // Some file systems do not tell the type in the listing. lstat does not follow links, so a
      // link to a folder is taken as a file, just as it is when the type is given.
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::lstat((root + "/" + name).c_str(), &st) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
      }
      if (type == DT_DIR) {
        below.push_back(std::move(name));
      } else {
        take(std::move(name));
      }
    }
    // Closed before going down, so that only one folder is open at a time however deep the tree
    // is.
    dir.reset();
    for (const std::string& sub : below)
      ListFiles(root, sub, take);
  }

  const MirrorPlanInput& in_;
  const MirrorRecords& records_;
  MirrorPlan plan_;
  std::vector<Found> found_;
  std::vector<bool> seen_;
  std::vector<MirrorAction> gone_;
  // Output paths, relative to the mirror, that an action of this run has claimed.
  std::unordered_set<std::string> planned_;
  std::unordered_map<std::string, std::string> owners_;
  bool ownersBuilt_ = false;
};

}  // namespace

MirrorPlan PlanMirror(const MirrorPlanInput& input) {
  return Planner(input).Run();
}

bool IsFolderPicture(const std::string& name) {
  static constexpr std::array<std::string_view, 7> kStems = {
      "cover", "folder", "front", "back", "album", "albumart", "albumartsmall"};
  static constexpr std::array<std::string_view, 4> kTypes = {".jpg", ".jpeg", ".png", ".webp"};
  const std::string lower = LowerAscii(FileNameOf(name));
  // Splits at the last dot: "Cover.JPG" gives "cover" and ".jpg" and matches, while
  // "cover.old.jpg" has the stem "cover.old" and does not.
  const std::size_t dot = lower.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string_view stem = std::string_view(lower).substr(0, dot);
  const std::string_view type = std::string_view(lower).substr(dot);
  return std::find(kStems.begin(), kStems.end(), stem) != kStems.end() &&
         std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

namespace {

// Every action kind's words, in the order of the enumeration.
constexpr std::array<MirrorActionWords, kMirrorActionKinds> kActionWords = {{
    {"konvertieren", "konvertiert", "convert"},
    {"neu konvertieren", "neu konvertiert", "reconvert"},
    {"Tags schreiben", "Tags geschrieben", "retag"},
    {"kopieren", "kopiert", "copy"},
    {"entfernen", "entfernt", "remove"},
    {"verwaist", "verwaist", "orphan"},
    {"aktuell", "aktuell", "skip"},
    {"nicht angerührt", "nicht angerührt", "left_alone"},
    {"Fehler", "fehlgeschlagen", "failed"},
}};

// Every reason's words, in the order of the enumeration.
constexpr std::array<MirrorReasonWords, 11> kReasonWords = {{
    {"neue Datei", "new_source"},
    {"Ausgabedatei fehlt", "output_missing"},
    {"Ton geändert", "audio_changed"},
    {"Einstellungen geändert", "settings_changed"},
    {"Tags geändert", "tags_changed"},
    {"Bild geändert", "picture_changed"},
    {"Quelldatei fehlt", "source_gone"},
    {"unverändert", "up_to_date"},
    {"nicht vom Spiegel angelegt", "not_made_here"},
    {"Ausgabedatei seit der Aufzeichnung geändert", "changed_by_user"},
    {"kein Name", "unnamed"},
}};

}  // namespace

const MirrorActionWords& WordsOf(MirrorActionKind kind) {
  // The enumerator's value is the index, so the table has to follow the order of the enumeration;
  // at() throws for a value beyond its end.
  return kActionWords.at(static_cast<std::size_t>(kind));
}

const MirrorReasonWords& WordsOf(MirrorReason reason) {
  return kReasonWords.at(static_cast<std::size_t>(reason));
}

const char* MirrorActionText(MirrorActionKind kind) {
  // Gives the planned form, such as "konvertieren"; the done form is reached through WordsOf.
  return WordsOf(kind).plan;
}

const char* MirrorReasonText(MirrorReason reason) {
  return WordsOf(reason).text;
}

}  // namespace sonvia::convert
