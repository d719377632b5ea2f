/*
 * Checks how runs treat the mirror's record files: damaged ones, rows too fresh to rely on, runs
 * cut off midway, dry runs and several record files for one mirror; unit tests of shares, settings
 * fingerprints and folder checks follow. The tests that run the mirror alter the record, the
 * library or an unfinished state by hand, run again and judge the new plan, its notes and the
 * files. Order matters in them: the first run creates the record that later steps change, and a
 * record opened by hand is closed before the next run starts.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "MirrorFixture.h"

namespace sonvia::convert::test {
namespace {

using Kind = MirrorActionKind;

// The entries one record file holds, by source.
std::map<std::string, MirrorEntry> EntriesOf(const std::string& path) {
  std::map<std::string, MirrorEntry> bySource;
  auto opened = MirrorRecord::Open(path, false);
  EXPECT_TRUE(opened.record) << path << ": " << opened.status.message;
  // After a failed open the caller gets an empty map, so a following at() throws instead of
  // returning an entry nobody wrote.
  if (!opened.record) return bySource;
  std::vector<MirrorEntry> entries;
  EXPECT_TRUE(opened.record->LoadEntries(entries).ok());
  for (MirrorEntry& e : entries)
    bySource[e.source] = std::move(e);
  return bySource;
}

// Runs raw SQL past MirrorRecord. sqlite3_open creates a missing file, which the Foreign case
// below relies on to build a database of its own.
void Sql(const std::string& path, const char* statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Replaces bytes in place. Opening for reading and writing keeps the existing content, while
// opening for writing alone would cut the file to nothing first.
void Overwrite(const std::string& path, std::size_t at, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(file.is_open()) << path;
  file.seekp(static_cast<std::streamoff>(at));
  file << bytes;
}

// One way to spoil a record file. The text in what also becomes part of the test's name, so it may
// hold only letters and digits (gtest also rejects duplicates).
struct Damage {
  const char* what;
  std::function<void(const std::string& record)> apply;
};

class MirrorRecordDamage : public MirrorTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(MirrorRecordDamage, IsSetAsideAndNotTrusted) {
  for (int i = 0; i < 40; ++i)
    AddSource("A/" + std::to_string(i) + ".mp3");
  ASSERT_EQ(Run().error, "");
  // The snapshot leaves the record files out, which is why it can still match at the end although
  // the record was replaced in between.
  const auto made = Snapshot();
  const std::string record = Mir(".sonvia-mirror.sqlite");
  GetParam().apply(record);

  const RunOutcome run = Run();
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.notes.size(), 1u);
  EXPECT_NE(run.notes[0].find("beiseitegelegt"), std::string::npos) << run.notes[0];
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(mirror_))
    aside += entry.path().filename().string().starts_with(".sonvia-mirror.sqlite.beiseitegelegt-");
  EXPECT_EQ(aside, 1);
  // Nothing it recorded is taken as made by the mirror: every output is left alone.
  EXPECT_EQ(run.plan.Count(Kind::LeftAlone), 40);
  EXPECT_EQ(run.encoded, 0);
  EXPECT_EQ(Snapshot(), made);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MirrorRecordDamage,
    ::testing::Values(
        Damage{"NoDatabase",
               [](const std::string& record) {
                 ASSERT_TRUE(sonvia::test::WriteFile(record, std::string(8192, 'x')));
               }},
        Damage{"Foreign",
               [](const std::string& record) {
                 // Without the removal the table would be added to the mirror's own database,
                 // which would then still be a valid record with one table more.
                 fs::remove(record);
                 Sql(record, "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('x');");
               }},
        Damage{"OtherVersion",
               [](const std::string& record) { Sql(record, "PRAGMA user_version=7;"); }},
        Damage{"BrokenPages",
               [](const std::string& record) {
                 // Spoils 512 bytes at every multiple of 4096 but leaves the first 4096 bytes
                 // alone, so the SQLite header at the start stays readable and the damage lies
                 // deeper in. With 12288 bytes it writes at 4096 and 8192; the condition keeps
                 // each write inside the file, so its size does not change.
                 const auto size = fs::file_size(record);
                 ASSERT_GT(size, 8192u);
                 for (std::size_t at = 4096; at + 512 < size; at += 4096)
                   Overwrite(record, at, std::string(512, '\x7f'));
               }}),
    [](const auto& damage) { return std::string(damage.param.what); });

TEST_F(MirrorTest, ASourceChangedInTheSecondOfItsRowIsReadAgain) {
  AddSource("1.mp3");
  ASSERT_EQ(Run().error, "");
  const std::string record = Mir(".sonvia-mirror.sqlite");
  MirrorEntry entry = EntriesOf(record).at("1.mp3");
  {
    auto opened = MirrorRecord::Open(record, false);
    ASSERT_TRUE(opened.record);
    // Puts the row only 100 ns after the source's modification time. At that distance an unchanged
    // time does not prove unchanged content, so the run has to read the source again, and it finds
    // nothing to convert.
    entry.writtenNs = entry.sourceStamp.modifiedNs + 100;
    ASSERT_TRUE(opened.record->PutEntries({&entry, 1}).ok());
  }
  const RunOutcome racy = Run();
  EXPECT_EQ(racy.plan.sourcesRead, 1);
  EXPECT_EQ(Kinds(racy.plan), (std::vector{Kind::Skip}));
  EXPECT_EQ(racy.encoded, 0);
  // Written again now, long after the source's time: trusted from here on.
  EXPECT_EQ(Run().plan.sourcesRead, 0);
}

// A run stopped at a chosen point, as a kill would stop it: the plan made, the record open.
struct Stopped {
  // Owns the open record. The plan input and the contexts built by the tests hold only a plain
  // pointer to it, so a Stopped must outlive them.
  std::unique_ptr<MirrorRecords> records;
  MirrorPlan plan;
  MirrorFolders folders;
};

class MirrorKillPoint : public MirrorTest {
 protected:
  // Goes as far as a run's plan and carries out none of its actions; the tests then take the next
  // steps themselves. Without a name function, outputs are named by folder and stem.
  Stopped Plan(const std::function<std::string(const std::string&)>& name = {}) {
    Stopped s;
    auto check = CheckMirrorFolders(library_, mirror_);
    EXPECT_TRUE(check.folders);
    s.folders = *check.folders;
    auto opened = MirrorRecords::Open(s.folders.mirror, {});
    EXPECT_TRUE(opened.records) << opened.error;
    s.records = std::move(opened.records);
    MirrorPlanInput input{s.folders, s.records.get(), "settings-1", {}, {}};
    const std::string mirror = s.folders.mirror;
    // Length of the library path plus its slash. For a library "/t/lib" that is 7, so
    // "/t/lib/A/1.mp3" becomes "A/1.mp3" before it is named.
    const std::size_t skip = s.folders.library.size() + 1;
    const auto naming = name ? name : NameByFolderAndStem;
    input.namer = [mirror, skip, naming](const std::string& source) {
      return ExpectedOutput{mirror + "/" + naming(source.substr(skip)), {}};
    };
    s.plan = PlanMirror(input);
    return s;
  }
};

TEST_F(MirrorKillPoint, BeforeTheOutputTakesItsNameNothingIsLeft) {
  AddSource("A/1.mp3");
  // A process killed while its conversion wrote a named temporary output.
  const pid_t pid = ::fork();
  if (pid == 0) {
    Stopped s = Plan();
    MirrorContext context{s.folders, s.records.get(), "settings-1"};
    MirrorOutputJob job;
    int error = 0;
    if (!BeginConversion(context, s.plan.actions.at(0), &job).ok) ::_exit(1);
    auto temp = TempOutput::Create(job.outputPath, false, &error);
    if (!temp || !CopyInto(job.sourcePath, *temp)) ::_exit(2);
    ::_exit(0);  // no destructor runs, as after a kill
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(Snapshot().size(), 2u) << "the folder and the temporary output";

  const RunOutcome run = Run();
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.notes.size(), 1u);
  EXPECT_NE(run.notes[0].find("Unfertige Dateien"), std::string::npos) << run.notes[0];
  EXPECT_EQ(run.encoded, 1);
  const auto files = Snapshot();
  // Again two entries, but now the folder and the finished output: the leftover temporary file is
  // gone.
  EXPECT_EQ(files.size(), 2u);
  EXPECT_TRUE(files.contains("A/1.mp3"));
}

TEST_F(MirrorKillPoint, AfterTheOutputTookItsNameItIsRecorded) {
  // The interrupted state has to be recovered whether or not the temporary output's identity
  // reached the record. Both folders are emptied each time so that the second pass does not find
  // the first one's record.
  for (const bool noted : {true, false}) {
    SCOPED_TRACE(noted ? "temporary output noted" : "not noted");
    for (const std::string& folder : {library_, mirror_}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    AddSource("1.mp3", "a.mp3", "Alt");
    RunSetup byTitle;
    // Names outputs by title, so a new title also means a new output name: "Alt" to "Neu" leaves
    // Alt.mp3 behind as a file the next run must remove.
    auto name = [this](const std::string& rel) { return TitleOf(Lib(rel)) + ".mp3"; };
    byTitle.name = name;
    ASSERT_EQ(Run(byTitle).error, "");
    // The other sound makes this a conversion; a new title alone would only be a retag.
    AddSource("1.mp3", "b.mp3", "Neu");
    AddSource("2.mp3", "a.mp3", "Zwei");
    {
      // Lives only in this block. Its end closes the record without finishing the conversions, as
      // if the run had stopped right after the outputs took their names.
      Stopped s = Plan(name);
      ASSERT_EQ(Kinds(s.plan), (std::vector{Kind::Reconvert, Kind::Convert}));
      MirrorContext context{s.folders, s.records.get(), "settings-1"};
      for (const MirrorAction& action : s.plan.actions) {
        MirrorOutputJob job;
        ASSERT_TRUE(BeginConversion(context, action, &job).ok);
        int error = 0;
        auto temp = TempOutput::Create(job.outputPath, true, &error);
        ASSERT_TRUE(temp);
        if (noted) {
          // Noted while the file is still empty and before it has its final name, so the record
          // can already identify the output when the commit is the last thing that happens.
          ASSERT_TRUE(
              NoteConversionFile(s.records->own().path(), action.source, *IdentityOfFd(temp->fd()))
                  .ok);
        }
        ASSERT_TRUE(CopyInto(job.sourcePath, *temp));
        ASSERT_TRUE(temp->Commit(job.outputPath, job.replaceOnly, true, true).ok);
      }
    }
    // The new output stands, the old one too, and neither the row nor the old one's removal
    // happened: the next run finishes both.
    ASSERT_TRUE(fs::exists(Mir("Neu.mp3")));
    ASSERT_TRUE(fs::exists(Mir("Alt.mp3")));
    const RunOutcome run = Run(byTitle);
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.notes.size(), 2u);
    EXPECT_NE(run.notes[0].find("Unterbrochen, aber fertig"), std::string::npos);
    EXPECT_EQ(Kinds(run.plan), (std::vector{Kind::Skip, Kind::Skip}));
    EXPECT_EQ(run.encoded, 0);
    // The new source's hashes were to be recorded at the end: they are read now.
    EXPECT_EQ(run.plan.sourcesRead, 1);
    EXPECT_FALSE(fs::exists(Mir("Alt.mp3")));
    EXPECT_EQ(EntriesOf(Mir(".sonvia-mirror.sqlite")).at("1.mp3").output, "Neu.mp3");
    // The run before has stored the missing hashes, so no source needs reading any more.
    EXPECT_EQ(Run(byTitle).plan.sourcesRead, 0);
  }
}

// Every file in folder, record files too, with its bytes.
std::map<std::string, std::string> AllFiles(const std::string& folder) {
  // Folders are listed with empty text, so a newly created folder changes the comparison just as a
  // new file or a changed byte does.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    files[entry.path().string()] =
        entry.is_directory() ? "" : sonvia::test::ReadText(entry.path().string());
  return files;
}

TEST_F(MirrorTest, ADryRunWritesNothing) {
  AddSource("A/1.mp3");
  AddSource("A/2.mp3");
  // Plans against the real folders with the record opened for a dry run (the last argument), and
  // returns the notes as well, since a damaged record is reported there.
  auto dryPlan = [this] {
    auto opened = MirrorRecords::Open(mirror_, {}, true);
    EXPECT_TRUE(opened.records) << opened.error;
    MirrorPlanInput input{{library_, mirror_}, opened.records.get(), "settings-1", {}, {}};
    input.namer = [this](const std::string& source) {
      return ExpectedOutput{mirror_ + "/" + NameByFolderAndStem(source.substr(library_.size() + 1)),
                            {}};
    };
    return std::pair(PlanMirror(input), opened.notes);
  };
  // Even with work planned, no record file may appear in the empty mirror.
  EXPECT_EQ(Kinds(dryPlan().first), (std::vector{Kind::Convert, Kind::Convert}));
  EXPECT_TRUE(fs::is_empty(mirror_));

  ASSERT_EQ(Run().error, "");
  SetTitle(Lib("A/1.mp3"), "Neu");
  const auto before = AllFiles(mirror_);
  EXPECT_EQ(Kinds(dryPlan().first), (std::vector{Kind::Retag, Kind::Skip}));
  EXPECT_EQ(AllFiles(mirror_), before);

  // A real run would move this file aside. The dry run may only announce that, and must still plan
  // as if nothing were recorded: both outputs are left alone.
  ASSERT_TRUE(sonvia::test::WriteFile(Mir(".sonvia-mirror.sqlite"), std::string(4096, 'x')));
  const auto damaged = AllFiles(mirror_);
  const auto [plan, notes] = dryPlan();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("ein Lauf legt sie beiseite"), std::string::npos) << notes[0];
  EXPECT_EQ(plan.Count(Kind::LeftAlone), 2);
  EXPECT_EQ(AllFiles(mirror_), damaged);
}

TEST_F(MirrorTest, TheNewestRowOfAnyRecordFileCounts) {
  for (int i = 0; i < 12; ++i)
    AddSource(std::to_string(i) + ".mp3");
  ASSERT_EQ(Run().error, "");
  // Both shares take their sources over with other settings: newer rows in their own files.
  RunSetup shard;
  // The other fingerprint forces the shares to write new rows; with the old one they would find
  // nothing to do and the first file's rows would stay the newest.
  shard.fingerprint = "settings-2";
  for (int k = 1; k <= 2; ++k) {
    shard.shard = {k, 2};
    ASSERT_EQ(Run(shard).error, "");
  }
  const std::string whole = Mir(".sonvia-mirror.sqlite");
  EXPECT_EQ(EntriesOf(whole).size(), 12u) << "not written by the shares";
  // A source gone, pruned by its share while the old file still holds it: a tombstone.
  const int share = ShareOf("3.mp3", 2);
  fs::remove(Lib("3.mp3"));
  shard.shard = {share, 2};
  shard.options.prune = true;
  const RunOutcome pruned = Run(shard);
  EXPECT_EQ(ActionOf(pruned.plan, "3.mp3").kind, Kind::Remove);
  const std::string shareFile = Mir(MirrorRecordName({share, 2}));
  // The tombstone has to outweigh the older row for 3.mp3 in the whole run's file. If the share
  // merely dropped its own row, that older one would count again.
  EXPECT_EQ(EntriesOf(shareFile).at("3.mp3").kind, MirrorEntryKind::Removed);

  RunSetup all;
  all.fingerprint = "settings-2";
  const RunOutcome run = Run(all);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.plan.Count(Kind::Skip), 11);
  EXPECT_EQ(run.plan.actions.size(), 11u) << "the removed source stays removed";
  EXPECT_TRUE(EntriesOf(whole).empty()) << "outweighed rows are dropped";
  // With no older row left anywhere, the tombstone goes too.
  shard.options.prune = false;
  // This run must come after the whole one, which has just dropped the old rows. Until then the
  // tombstone is still needed.
  ASSERT_EQ(Run(shard).error, "");
  EXPECT_FALSE(EntriesOf(shareFile).contains("3.mp3"));
}

TEST(MirrorShard, ParsesOnlyValidShares) {
  // The index runs from 1 to the count, so 0/4 and 5/4 fail, and a count of 10001 is too high. The
  // text must match as a whole: a blank, a sign or a third part makes it invalid.
  const std::pair<const char*, std::optional<MirrorShard>> cases[] = {
      {"1/4", MirrorShard{1, 4}}, {"4/4", MirrorShard{4, 4}}, {"1/1", MirrorShard{1, 1}},
      {"0/4", std::nullopt},      {"5/4", std::nullopt},      {"1/0", std::nullopt},
      {"a/b", std::nullopt},      {"1/", std::nullopt},       {"/4", std::nullopt},
      {"1/4/5", std::nullopt},    {"-1/4", std::nullopt},     {"1/10001", std::nullopt},
      {" 1/4", std::nullopt},     {"14", std::nullopt}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(ParseMirrorShard(text), expected) << text;
}

// A different hash would hand sources to shares whose record files do not hold them. In the fixed
// case the hash ends in 0x2e, which is 46; 46 modulo 4 is 2, so the path belongs to share 3.
TEST(MirrorShard, SharesAreStableAndSplitTheLibrary) {
  // XXH64, seed 0, of the path's bytes, modulo the count: the same on every machine.
  EXPECT_EQ(ShareOf("Artist/Album/01 Song.flac", 4), 1 + 0xb31caf8c5f2a112eULL % 4);
  // An even split would put 250 paths in each share; more than 180 leaves room for chance. The
  // paths are fixed, so the counts are the same in every run.
  std::array<int, 4> counts{};
  for (int i = 0; i < 1000; ++i) {
    const std::string rel = "Folder " + std::to_string(i % 37) + "/" + std::to_string(i) + ".mp3";
    // Counts the shares that claim the path. Two would convert it twice, none would leave it out,
    // so exactly one is right.
    int in = 0;
    for (int k = 1; k <= 4; ++k)
      in += InShard({k, 4}, rel);
    EXPECT_EQ(in, 1) << rel;
    ++counts[static_cast<std::size_t>(ShareOf(rel, 4) - 1)];
  }
  for (const int count : counts)
    EXPECT_GT(count, 180);
  EXPECT_TRUE(InShard({}, "anything"));
}

TEST(MirrorShard, RecordNamesNameTheirShard) {
  EXPECT_EQ(MirrorRecordName({}), ".sonvia-mirror.sqlite");
  EXPECT_EQ(MirrorRecordName({3, 8}), ".sonvia-mirror.3-of-8.sqlite");
  EXPECT_EQ(ShardOfRecordName(".sonvia-mirror.sqlite"), MirrorShard{});
  EXPECT_EQ(ShardOfRecordName(".sonvia-mirror.3-of-8.sqlite"), (MirrorShard{3, 8}));
  // Near misses that must not be opened as records: the write-ahead log beside a database, an
  // index above its count, a file already set aside, a missing leading dot. 1-of-1 is refused too,
  // as the whole library has the plain name.
  for (const char* other :
       {".sonvia-mirror.sqlite-wal", ".sonvia-mirror.1-of-1.sqlite", ".sonvia-mirror.9-of-8.sqlite",
        ".sonvia-mirror.sqlite.beiseitegelegt-1", "sonvia-mirror.sqlite",
        ".sonvia-mirror.x.sqlite"})
    EXPECT_FALSE(ShardOfRecordName(other)) << other;
}

TEST(MirrorFingerprint, ChangesWithWhatShapesTheOutput) {
  EncoderSettings settings;
  settings.cbMP3Bitrate = 11;
  // Builds a fresh shape for each call, so changes do not add up. The checks on format and
  // extension make sure that "ogg" and ".mp2" below really differ from the start.
  const auto shape = [&settings](auto&& change) {
    OutputShape s = MakeOutputShape(OutputFormat::Mp3, settings, NamingRules{}, true, true, {});
    EXPECT_EQ(s.format, "mp3");
    EXPECT_EQ(s.extension, ".mp3");
    change(s);
    return SettingsFingerprint(s);
  };
  const std::string base = shape([](OutputShape&) {});
  EXPECT_EQ(base.size(), 32u);
  const std::vector<std::function<void(OutputShape&)>> changes = {
      [](OutputShape& s) { s.format = "ogg"; },
      [](OutputShape& s) { s.extension = ".mp2"; },
      [](OutputShape& s) { s.encoder[1].second = "192"; },
      [](OutputShape& s) { s.naming.mask = "[Titel]"; },
      [](OutputShape& s) { s.naming.byMask = false; },
      [](OutputShape& s) { s.naming.warnIfLessInfo = false; },
      [](OutputShape& s) { s.keepTree = false; },
      [](OutputShape& s) { s.carryOverTags = false; },
      [](OutputShape& s) { s.fixedTags[2] = "Album"; },
  };
  // Starts with the unchanged fingerprint. An insert fails if a change leaves the fingerprint as
  // it was or gives the same one as an earlier change.
  std::set<std::string> seen = {base};
  for (const auto& change : changes)
    EXPECT_TRUE(seen.insert(shape(change)).second);

  // What the format does not read leaves it alone.
  EncoderSettings other = settings;
  other.JvxSlider2 = 77;    // Ogg quality
  other.JvxSlider1 = 3;     // MP3 VBR quality, unused in CBR
  other.cbWMAChannels = 2;  // WMA
  EXPECT_EQ(EncoderOptionsRead(OutputFormat::Mp3, other),
            EncoderOptionsRead(OutputFormat::Mp3, settings));
  EXPECT_NE(EncoderOptionsRead(OutputFormat::Ogg, other),
            EncoderOptionsRead(OutputFormat::Ogg, settings));
  const auto byName = [](std::string mask) {
    OutputShape s;
    s.naming.byMask = false;
    s.naming.mask = std::move(mask);
    return SettingsFingerprint(s);
  };
  EXPECT_EQ(byName("[Titel]"), byName("[Interpret]")) << "the mask names nothing then";
}

TEST(MirrorFolders, AreCheckedBeforeAnythingIsWritten) {
  sonvia::test::TempDir dir;
  const std::string lib = dir.File("lib");
  const std::string mir = dir.File("mirror");
  fs::create_directories(lib + "/inner");
  fs::create_directories(mir);
  ASSERT_TRUE(sonvia::test::WriteFile(dir.File("file"), std::string("x")));
  // A second path to the same folder, so comparing the path texts alone would not notice that
  // library and mirror are one.
  fs::create_directory_symlink(lib, dir.File("link"));
  const std::pair<std::pair<std::string, std::string>, const char*> cases[] = {
      {{dir.File("none"), mir}, "gibt es nicht"},
      {{lib, dir.File("none")}, "Der Spiegelordner"},
      {{dir.File("file"), mir}, "ist kein Ordner"},
      {{lib, lib}, "derselbe Ordner"},
      {{lib, dir.File("link")}, "derselbe Ordner"},
      {{lib, lib + "/inner"}, "liegt in der Bibliothek"},
      {{lib + "/inner", lib}, "liegt im Spiegelordner"},
  };
  for (const auto& [folders, text] : cases) {
    const MirrorFoldersCheck check = CheckMirrorFolders(folders.first, folders.second);
    EXPECT_FALSE(check.folders) << folders.first << " " << folders.second;
    EXPECT_NE(check.error.find(text), std::string::npos) << check.error;
  }
  // Root may write regardless of permission bits, so the check could not fail there. The
  // permission is given back afterwards because the valid case below needs a writable mirror.
  if (::geteuid() != 0) {
    fs::permissions(mir, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_NE(CheckMirrorFolders(lib, mir).error.find("beschrieben"), std::string::npos);
    fs::permissions(mir, fs::perms::owner_write, fs::perm_options::add);
  }
  // A link and a trailing slash still lead to the canonical path. Cutting the library's length
  // plus one from source paths depends on that form.
  const MirrorFoldersCheck good = CheckMirrorFolders(dir.File("link") + "/", mir);
  ASSERT_TRUE(good.folders) << good.error;
  EXPECT_EQ(good.folders->library, fs::canonical(lib).string());
  EXPECT_FALSE(fs::exists(mir + "/.sonvia-mirror.sqlite"));
}

}  // namespace
}  // namespace sonvia::convert::test
