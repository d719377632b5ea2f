#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AlbumGroups.h"
#include "AlbumWriter.h"
#include "BatchFrontEnd.h"
#include "BatchTypes.h"
#include "ConversionRunner.h"
#include "FileIdentity.h"
#include "OutputFormats.h"
#include "OutputRegistry.h"

namespace sonvia::convert {

// One batch, for the window and sonvia-convert alike: the entries in order, every source
// registered by identity before the first output is committed, each entry named (mask,
// " (2)" counting, the kept tree, the safety rules), up to `jobs` converted at once on a pool of
// workers, results taken as they end, converted sources deleted, an album's values written once
// its last entry has ended ("Titel und Album"), and the counts of the summary.
// Driven from one thread by Poll; the front end answers its questions and shows its events.
class Batch {
 public:
  Batch(BatchOptions options, BatchFrontEnd& frontEnd);
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  // Stops what still runs and waits for it.
  ~Batch();

  // Adds an entry; only before Start.
  void Add(BatchSource source);
  // No more entries: from now on the batch registers them and starts converting.
  void Start();
  // Takes ended conversions, deletes sources, starts new entries while there is room (for a
  // few milliseconds at most), and tells the front end. Called again from inside a question
  // of the front end, it only takes ended conversions.
  void Poll();
  // Stops every running conversion; nothing more starts.
  void Cancel();

  bool Done() const { return done_; }
  // True while a Poll would find more to do at once (entries to register or start).
  bool Busy() const;
  bool Cancelling() const { return stopping_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& SourceOf(int entry) const { return entries_[entry].path; }
  BatchProgress Progress() const;
  const BatchSummary& Summary() const { return summary_; }
  // Worker threads the batch started (at most `jobs`).
  std::size_t Threads() const { return runner_.Threads(); }

 private:
  // Kept small: a batch may hold a hundred thousand of them.
  struct Entry {
    std::string path;  // the source as given
    std::string root;
    std::unique_ptr<TagRow> cells;  // as given, then as named; freed when the entry ends
    std::string resolved;           // the source as it resolves on disk
    std::optional<FileIdentity> identity;
    std::string output;                       // as named, in the output folder as given
    std::string key;                          // the output resolved: its name in the registry
    std::optional<FileIdentity> standing;     // what stood at the output when it was named
    std::optional<FileIdentity> replaceOnly;  // the one file it may replace, whatever `existing`
    bool outputGiven = false;                 // output: given, not named by the rules
    bool duplicate = false;                   // dropped: an earlier entry has the same source
    bool ended = false;
  };
  struct Naming {
    enum Kind { Ok, Refused, Skip, Stopped } kind;
    std::string reason;       // refused: why
    bool exists = false;      // a file stands at the output's name
    bool notCreated = false;  // refused: the output cannot be created where it would stand
  };
  struct SameSource {  // the entries of one source file
    int open = 0;      // not yet ended
    bool allConverted = true;
    int last = -1;  // the entry that deletes it
    FileStamp stamp;
  };
  using Clock = std::chrono::steady_clock;

  void Register(Clock::time_point until);
  void StartEntries(Clock::time_point until);
  void StartEntry(int index);
  Naming NameEntry(Entry& entry, int index);
  Naming ReserveOutput(Entry& entry);
  std::string FolderFor(const Entry& entry) const;
  bool Inside(const std::string& base, const std::string& folder, const std::string& output);
  std::shared_ptr<const UniqueFd> FolderFd(const std::string& output);
  const std::string& ResolvedFolder(const std::string& folder);
  std::string ResolvedFile(const std::string& path);
  void TakeEnded();
  void EndEntry(int index, EntryResult result);
  void EndOfSameSource(const Entry& entry, EntryResult& result);
  std::vector<AlbumGroups::Complete> EndOfAlbumTrack(int index, EntryResult& result);
  void StartAlbums(std::vector<AlbumGroups::Complete> albums);
  void TakeAlbums();
  void CheckDone();

  BatchOptions options_;
  BatchFrontEnd& frontEnd_;
  const OutputFormatInfo& format_;
  std::string extension_;
  std::deque<Entry> entries_;  // no reallocation as it grows
  std::map<FileIdentity, SameSource> sameSources_;
  std::map<std::string, std::string> resolvedFolders_;  // folder as given -> resolved
  std::set<std::string> madeFolders_;
  std::set<std::string> cleanedFolders_;  // stale temporary files removed there
  std::map<std::string, std::shared_ptr<const UniqueFd>> folderFds_;  // output folders opened
  std::map<std::string, bool> foldersInside_;  // kept-tree folders: inside the output folder
  std::shared_ptr<OutputRegistry> registry_;
  std::size_t registered_ = 0;
  std::size_t next_ = 0;
  int ended_ = 0;
  int running_ = 0;
  bool started_ = false;
  bool stopping_ = false;
  bool polling_ = false;
  bool done_ = false;
  BatchSummary summary_;
  std::unique_ptr<AlbumGroups> albums_;  // "Titel und Album" only
  AlbumWriter albumWriter_;
  ConversionRunner runner_;  // last: stopped and joined before the rest goes
};

}  // namespace sonvia::convert
