// sonvia-convert --mirror as a real process on real files: what each run does to the mirror,
// what it leaves alone, kills at random moments, and shares of one mirror run at once. The
// planner's and the record's own cases are the mirror library's tests (convert_mirror_tests).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "AudioHash.h"
#include "CliFixture.h"

namespace sonvia::cli::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::ReadText;
using sonvia::test::WriteFile;
using Clock = std::chrono::steady_clock;

// What a run's JSON summary counts, by action ("convert", "skip"...).
std::map<std::string, int> Counts(const RunResult& run) {
  // Takes the text between the braces after "mirror" and reads its name and number pairs. Counts
  // of zero are dropped, so an expected map names only what happened; output without that object
  // gives an empty map.
  std::map<std::string, int> counts;
  std::smatch mirror;
  if (!std::regex_search(run.out, mirror, std::regex(R"re("mirror":\{([^}]*)\})re"))) return counts;
  // The iterators below point into this string and to the regex, so both are named locals that
  // outlive the loop.
  const std::string fields = mirror[1];
  const std::regex field(R"re("([a-z_]+)":(\d+))re");
  for (auto it = std::sregex_iterator(fields.begin(), fields.end(), field);
       it != std::sregex_iterator(); ++it)
    if ((*it)[2] != "0") counts[(*it)[1]] = std::stoi((*it)[2]);
  return counts;
}

using CountMap = std::map<std::string, int>;

// Reads tags only, without the audio properties. An unreadable file gives a marker instead of a
// failure here, so the caller's comparison fails and shows it.
std::string TitleOf(const std::string& path) {
  TagLib::FileRef ref(path.c_str(), false);
  if (ref.isNull() || ref.tag() == nullptr) return "<unreadable>";
  return ref.tag()->title().to8Bit(true);
}

// Replaces TITLE in the full property map and writes the map back, so the artist, which is part of
// the output names, stays. A failed ASSERT leaves only this helper, not the test that called it.
void SetTitle(const std::string& path, const std::string& title) {
  TagLib::FileRef ref(path.c_str(), false);
  ASSERT_FALSE(ref.isNull()) << path;
  TagLib::PropertyMap properties = ref.file()->properties();
  properties.replace("TITLE", TagLib::StringList(TagLib::String(title, TagLib::String::UTF8)));
  ref.file()->setProperties(properties);
  ASSERT_TRUE(ref.save()) << path;
}

// An hour old, as a library's files are (a file changed in the second its row was written
// would be read again on every run).
void Age(const std::string& path) {
  // Grows by one millisecond with each call, which helps keep the times of files aged in quick
  // succession apart.
  static int step = 0;
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1) +
                                std::chrono::milliseconds(++step));
}

// Starts the command and returns at once with its pid, so that a test can signal it or run several
// side by side. The caller must Reap each pid.
pid_t Spawn(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // execv takes pointers to mutable characters and a null pointer at the end. The pointers borrow
  // the strings of command, which live until this function returns.
  for (const std::string& a : command)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // In the child: its output would otherwise mix with the test's own. If execv fails, _exit
    // leaves with 127 without running the exit handlers and stream buffers inherited from the test
    // process.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for the process and gives its result as a shell does: the exit code, or 128 plus the
// signal number, so a death by SIGTERM (15) is 143. A failed wait gives -1.
int Reap(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A library folder and an empty mirror folder for each test, with helpers to build and change the
// library, run the mirror over it and see what became of the files. Files are made through Source
// and Picture or changed through Retitle, which all age them, so that the next run judges them by
// their content and not by a fresh timestamp.
class CliMirror : public CliTest {
 protected:
  void SetUp() override {
    library_ = MakeDir("Bibliothek");
    mirror_ = MakeDir("Spiegel");
    // lame as it is, each start noted: a run that needs no encoder starts none.
    AddGatedStub("lame", "/usr/bin/lame");
    // The encoders run straight through from the start; a test that wants them to wait removes the
    // file "go" again.
    OpenGate();
  }

  std::string Lib(const std::string& rel) const { return library_ + "/" + rel; }
  std::string Mir(const std::string& rel) const { return mirror_ + "/" + rel; }

  // A short FLAC (or, by its extension, MP3) source with artist "Jemand" and title.
  void Source(const std::string& rel, const std::string& title, int frequency = 440) {
    const std::string path = Lib(rel);
    fs::create_directories(fs::path(path).parent_path());
    // Any earlier file goes first, so calling this again with the same title and another frequency
    // gives new sound at the same path and under the same output name.
    fs::remove(path);
    std::vector<std::string> args = sonvia::test::Tone(frequency, 44100, 0.3);
    if (rel.ends_with(".mp3")) args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "64k"});
    // With the artist fixed, the default output name depends on the title alone: "Eins" becomes
    // "Jemand - Eins.mp3".
    args.insert(args.end(), {"-metadata", "artist=Jemand", "-metadata", "title=" + title});
    ASSERT_TRUE(sonvia::test::Ffmpeg(args, path)) << rel;
    Age(path);
  }
  // The bytes need not be an image; the tests use short words, as pictures are only copied and
  // compared.
  void Picture(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(Lib(rel)).parent_path());
    ASSERT_TRUE(WriteFile(Lib(rel), bytes));
    Age(Lib(rel));
  }
  // Changes the tags and leaves the sound, which is the case a run answers with "retag". Saving
  // sets the file's time to now, so it has to be aged again afterwards.
  void Retitle(const std::string& rel, const std::string& title) {
    SetTitle(Lib(rel), title);
    Age(Lib(rel));
  }

  // Runs over library_ and returns when the run has ended. An empty mirror argument means mirror_;
  // extra options come last.
  RunResult Mirror(std::vector<std::string> extra = {}, const std::string& mirror = "") const {
    std::vector<std::string> args = {"--mirror", library_, "-o", mirror.empty() ? mirror_ : mirror};
    args.insert(args.end(), extra.begin(), extra.end());
    return Convert(args);
  }
  // The same run with --json, which Counts needs to find anything.
  RunResult MirrorJson(std::vector<std::string> extra = {}, const std::string& mirror = "") const {
    extra.push_back("--json");
    return Mirror(extra, mirror);
  }
  // Encoder starts since SetUp. The number only grows, so a test compares it with an earlier
  // reading or with the total so far.
  int Encoders() const { return static_cast<int>(StubPids().size()); }

  // Every file of a mirror but its record files, hidden ones included, with its bytes; with
  // times, its modification time too.
  static std::map<std::string, std::string> Snapshot(const std::string& mirror,
                                                     bool times = false) {
    std::map<std::string, std::string> files;
    for (const std::string& rel : FilesUnder(mirror)) {
      // Covers the records of shares too, such as .sonvia-mirror.1-of-4.sqlite, and names that go
      // on after .sqlite. Any other hidden file stays in the result, so temporary files left by a
      // stopped run show up in a comparison.
      if (rel.starts_with(".sonvia-mirror.") && rel.find(".sqlite") != std::string::npos) continue;
      std::string value = ReadText(mirror + "/" + rel);
      if (times)
        value += "@" +
                 std::to_string(fs::last_write_time(mirror + "/" + rel).time_since_epoch().count());
      files[rel] = value;
    }
    return files;
  }

  // Three albums of three tracks with their covers.
  void MakeLibrary() {
    // Nine tracks and three covers make 12 mirror files. The titles run from T11 to T33 and are
    // all different, so no two outputs of a folder compete for a name. Even tracks sound at 660
    // Hz, odd ones at 440.
    for (int album = 1; album <= 3; ++album) {
      const std::string folder = "Album " + std::to_string(album) + "/";
      for (int track = 1; track <= 3; ++track)
        Source(folder + std::to_string(track) + ".flac",
               "T" + std::to_string(album) + std::to_string(track), track % 2 ? 440 : 660);
      Picture(folder + "cover.jpg", "cover " + std::to_string(album));
    }
  }
  // A bit of everything for the next run: retagged, new sound, gone, added, a new cover.
  void ChangeLibrary() {
    Retitle("Album 1/1.flac", "Neu eins");
    // Same title, so the same output name, but 880 Hz instead of 660: only the sound tells that
    // this track changed.
    Source("Album 2/2.flac", "T22", 880);
    fs::remove(Lib("Album 3/3.flac"));
    // Makes up for the track removed above: the library again has nine tracks and three covers, so
    // a pruned mirror of it holds 12 files.
    Source("Album 4/1.flac", "T41");
    Picture("Album 2/cover.jpg", "another cover");
  }

  std::string library_, mirror_;
};

TEST_F(CliMirror, FirstRunMakesTheMirrorTheNextTouchesNothingAndANewAlbumIsAdded) {
  Source("A/1.flac", "Eins");
  Source("A/2.flac", "Zwei");
  Picture("A/cover.jpg", "jpeg");
  Source("B/1.flac", "Drei");
  const RunResult first = MirrorJson();
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // Three tracks encoded and one cover copied; the four together are what the next run must skip.
  EXPECT_EQ(Counts(first), (CountMap{{"convert", 3}, {"copy", 1}}));
  EXPECT_EQ(FilesUnder(mirror_), (std::vector<std::string>{
                                     ".sonvia-mirror.sqlite", "A/Jemand - Eins.mp3",
                                     "A/Jemand - Zwei.mp3", "A/cover.jpg", "B/Jemand - Drei.mp3"}));
  EXPECT_EQ(TitleOf(Mir("A/Jemand - Zwei.mp3")), "Zwei");
  // The tone lasts 0.3 seconds. A lower bound just under that shows that real sound was written,
  // without asking for an exact length.
  EXPECT_GT(sonvia::test::DecodedSeconds(Mir("B/Jemand - Drei.mp3")), 0.25);
  EXPECT_EQ(Encoders(), 3);

  // Taken with times, so an output rewritten with the same bytes would be noticed as well.
  const auto made = Snapshot(mirror_, true);
  const RunResult second = MirrorJson();
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(Counts(second), (CountMap{{"skip", 4}}));
  EXPECT_EQ(Snapshot(mirror_, true), made) << "no output may be touched";
  EXPECT_EQ(Encoders(), 3);
  // For people: only the summary.
  const RunResult quiet = Mirror();
  EXPECT_EQ(Lines(quiet.out),
            (std::vector<std::string>{"Spiegel: 0 konvertiert, 0 neu konvertiert, 0 Tags "
                                      "geschrieben, 0 kopiert, 0 entfernt, 0 verwaist, 4 aktuell, "
                                      "0 nicht angerührt, 0 fehlgeschlagen.",
                                      "Vorgang erfolgreich beendet."}));

  Source("C/1.flac", "Vier");
  Source("C/2.flac", "Fünf");
  const RunResult added = Mirror();
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_TRUE(Contains(added.out, "konvertiert: C/1.flac -> C/Jemand - Vier.mp3\n"));
  EXPECT_TRUE(Contains(added.out, "Spiegel: 2 konvertiert, 0 neu konvertiert")) << added.out;
  // Three from the first run and two for the new album: the two runs in between started none.
  EXPECT_EQ(Encoders(), 5);
  EXPECT_TRUE(fs::exists(Mir("C/Jemand - Fünf.mp3")));
}

TEST_F(CliMirror, RetaggedSourcesAreRetaggedWithoutAnEncoderAndNewSoundIsEncoded) {
  Source("A/1.flac", "Alt");
  Source("A/2.flac", "Bleibt");
  Source("A/3.flac", "Ton");
  ASSERT_EQ(Mirror().exitCode, 0);
  // Hashes the audio packets and not the file, so the value can stay the same when the tags around
  // them change.
  const std::string sound = HashAudioPackets(Mir("A/Jemand - Alt.mp3")).hash;
  const std::string oldSound = HashAudioPackets(Mir("A/Jemand - Ton.mp3")).hash;
  // Two unreadable files would both give an empty hash and compare equal, so the comparison below
  // means something only if this one is not empty.
  ASSERT_FALSE(sound.empty());
  const int encoders = Encoders();

  Retitle("A/1.flac", "Neu");
  // Title and path stay, only the frequency changes: the run has to tell this case from the
  // retagged one by the sound.
  Source("A/3.flac", "Ton", 880);
  const RunResult run = MirrorJson();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // One source for each outcome: 1.flac has new tags, 3.flac new sound, and 2.flac is as it was.
  EXPECT_EQ(Counts(run), (CountMap{{"retag", 1}, {"reconvert", 1}, {"skip", 1}}));
  EXPECT_EQ(Encoders(), encoders + 1) << "only the new sound is encoded";
  // The retagged output follows its new name; its sound is the old output's, byte for byte.
  EXPECT_FALSE(fs::exists(Mir("A/Jemand - Alt.mp3")));
  EXPECT_EQ(TitleOf(Mir("A/Jemand - Neu.mp3")), "Neu");
  EXPECT_EQ(HashAudioPackets(Mir("A/Jemand - Neu.mp3")).hash, sound);
  const std::string newSound = HashAudioPackets(Mir("A/Jemand - Ton.mp3")).hash;
  EXPECT_FALSE(newSound.empty());
  EXPECT_NE(newSound, oldSound);
  // Three outputs and the record; a leftover "Jemand - Alt.mp3" would make five.
  EXPECT_EQ(FilesUnder(mirror_).size(), 4u) << "no old output is left";
  EXPECT_EQ(Counts(MirrorJson()), (CountMap{{"skip", 3}}));
}

TEST_F(CliMirror, ChangedSettingsConvertEverythingAgain) {
  Source("A/1.flac", "Eins");
  Source("A/2.flac", "Zwei");
  Picture("A/folder.png", "png");
  ASSERT_EQ(Mirror().exitCode, 0);
  const int encoders = Encoders();
  const RunResult other = MirrorJson({"-b", "192"});
  ASSERT_EQ(other.exitCode, 0) << other.err;
  // The sources are unchanged, so the bitrate alone causes both conversions. The cover has no
  // encoder settings and is skipped.
  EXPECT_EQ(Counts(other), (CountMap{{"reconvert", 2}, {"skip", 1}})) << "pictures take none";
  EXPECT_EQ(Encoders(), encoders + 2);
  EXPECT_EQ(FilesUnder(mirror_).size(), 4u);
  // The same options must be given again to find nothing to do, as a run is measured against the
  // settings the outputs were made with.
  EXPECT_EQ(Counts(MirrorJson({"-b", "192"})), (CountMap{{"skip", 3}}));
  // Another mask, another name: the old output goes once the new one stands.
  const RunResult masked = MirrorJson({"-b", "192", "--mask", "[Titel]"});
  EXPECT_EQ(Counts(masked), (CountMap{{"reconvert", 2}, {"skip", 1}}));
  EXPECT_EQ(FilesUnder(mirror_), (std::vector<std::string>{".sonvia-mirror.sqlite", "A/Eins.mp3",
                                                           "A/Zwei.mp3", "A/folder.png"}));
}

TEST_F(CliMirror, AGoneSourceIsAnOrphanUntilPruned) {
  Source("Bleibt/1.flac", "Eins");
  // Two folders deep, so that pruning has to remove "Tief" and then the emptied "Weg" above it.
  Source("Weg/Tief/1.flac", "Zwei");
  Picture("Weg/Tief/cover.jpg", "jpg");
  ASSERT_EQ(Mirror().exitCode, 0);
  // Only the sound goes. The cover stays in the library, yet its copy is reported as an orphan
  // too.
  fs::remove(Lib("Weg/Tief/1.flac"));

  // Without --prune orphans are only named: the run still succeeds and the files stay.
  const RunResult kept = Mirror();
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  // The picture goes with the last sound of its folder.
  EXPECT_TRUE(Contains(kept.out, "verwaist: Weg/Tief/Jemand - Zwei.mp3 (Quelldatei fehlt)\n"))
      << kept.out;
  EXPECT_TRUE(Contains(kept.out, "verwaist: Weg/Tief/cover.jpg (Quelldatei fehlt)\n"));
  EXPECT_TRUE(fs::exists(Mir("Weg/Tief/Jemand - Zwei.mp3")));

  const RunResult pruned = MirrorJson({"--prune"});
  ASSERT_EQ(pruned.exitCode, 0) << pruned.err;
  // The track and the cover of the gone folder are removed; the one track under "Bleibt" is
  // skipped.
  EXPECT_EQ(Counts(pruned), (CountMap{{"remove", 2}, {"skip", 1}}));
  EXPECT_FALSE(fs::exists(Mir("Weg"))) << "emptied folders go too";
  // Pruning deletes in the mirror only; the cover in the library must survive it.
  EXPECT_TRUE(fs::exists(Lib("Weg/Tief/cover.jpg")));
  // What was removed must also be gone from the record, or a second prune would count it again.
  EXPECT_EQ(Counts(MirrorJson({"--prune"})), (CountMap{{"skip", 1}}));
}

TEST_F(CliMirror, FilesTheMirrorDidNotMakeOrThatWereChangedAreLeftAlone) {
  Source("A/1.flac", "Eins");
  Source("A/2.flac", "Zwei");
  ASSERT_EQ(Mirror().exitCode, 0);
  // The user's own file, an output the user edited, and a file in the place of a new output.
  ASSERT_TRUE(WriteFile(Mir("A/Notizen.txt"), "meins"));
  // One added byte is enough for the output to differ from what the record says about it.
  ASSERT_TRUE(WriteFile(Mir("A/Jemand - Eins.mp3"), ReadText(Mir("A/Jemand - Eins.mp3")) + "x"));
  ASSERT_TRUE(WriteFile(Mir("A/Jemand - Drei.mp3"), "auch meins"));
  // Must come after the three writes above, as the files are to stay exactly as the user left
  // them.
  const auto before = Snapshot(mirror_, true);
  // Each change to the library would call for work on a particular file: a new title for the
  // edited output, a new track whose name is already taken. The removed 2.flac is the counterpart,
  // an untouched output that --prune may delete.
  Retitle("A/1.flac", "Eins neu");
  fs::remove(Lib("A/2.flac"));
  Source("A/3.flac", "Drei");
  const int encoders = Encoders();

  const RunResult run = Mirror({"--prune"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Four files before: the note, the edited output, the file in the new track's place and "Zwei".
  // Only the last may go, which leaves three.
  EXPECT_EQ(Snapshot(mirror_, true).size(), before.size() - 1) << "only the orphan goes";
  // Not const, since operator[] is used below: a file that has vanished gives an empty value and
  // fails the comparison.
  auto after = Snapshot(mirror_, true);
  for (const char* kept : {"A/Notizen.txt", "A/Jemand - Eins.mp3", "A/Jemand - Drei.mp3"})
    EXPECT_EQ(after[kept], before.at(kept)) << kept;
  EXPECT_FALSE(fs::exists(Mir("A/Jemand - Drei (2).mp3"))) << "left alone, not counted past";
  // The new track's place is taken, so no encoder may even be started for it.
  EXPECT_EQ(Encoders(), encoders);
  // Named in the summary.
  for (const char* line :
       {"Nicht angerührt: A/Jemand - Eins.mp3 (Ausgabedatei seit der Aufzeichnung geändert)\n",
        "Nicht angerührt: A/Jemand - Drei.mp3 (nicht vom Spiegel angelegt)\n",
        "Nicht angerührt: A/Notizen.txt (nicht vom Spiegel angelegt)\n"})
    EXPECT_TRUE(Contains(run.out, line)) << line << run.out;
  // The leading space keeps a count such as 11 from matching.
  EXPECT_TRUE(Contains(run.out, " 1 entfernt, 0 verwaist, 0 aktuell, 3 nicht angerührt, "));
}

TEST_F(CliMirror, CopySameFormatCopiesMp3sAndSetsTheirTags) {
  Source("A/1.mp3", "Kopie");
  Source("A/2.flac", "Kodiert");
  const RunResult first = MirrorJson({"--copy-same-format"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(Counts(first), (CountMap{{"copy", 1}, {"convert", 1}}));
  EXPECT_EQ(Encoders(), 1);
  // Equal packets show that the MP3 was taken over as it is and not encoded a second time.
  EXPECT_EQ(HashAudioPackets(Mir("A/Jemand - Kopie.mp3")).hash,
            HashAudioPackets(Lib("A/1.mp3")).hash);
  Retitle("A/1.mp3", "Kopie neu");
  const RunResult retagged = MirrorJson({"--copy-same-format"});
  // New tags on a copied source count as another copy and not as a retag; the FLAC's output is
  // skipped.
  EXPECT_EQ(Counts(retagged), (CountMap{{"copy", 1}, {"skip", 1}}));
  EXPECT_EQ(TitleOf(Mir("A/Jemand - Kopie neu.mp3")), "Kopie neu");
  EXPECT_FALSE(fs::exists(Mir("A/Jemand - Kopie.mp3")));
  EXPECT_EQ(Encoders(), 1);
  // Encoded instead from now on: another way of making it.
  EXPECT_EQ(Counts(MirrorJson()), (CountMap{{"reconvert", 1}, {"skip", 1}}));
  // Without the option the MP3 source has to go through the encoder, one start more. The FLAC's
  // output was encoded before and stays valid.
  EXPECT_EQ(Encoders(), 2);
}

TEST_F(CliMirror, FolderPicturesAreCopiedAndKeptUpToDate) {
  Source("A/1.flac", "Eins");
  // Two pictures that are to be copied, one of them in mixed case, and two that are not: scan.jpg
  // is no folder picture, and the last cover lies in a folder without any sound.
  Picture("A/cover.jpg", "alt");
  Picture("A/Folder.PNG", "png");
  Picture("A/scan.jpg", "kein Ordnerbild");
  Picture("Ohne Ton/cover.jpg", "nichts zu bebildern");
  // A mirror of its own with its own record, so this run leaves the default mirror empty for the
  // one below.
  const std::string other = MakeDir("Ohne Bilder");
  const RunResult none = MirrorJson({"--no-folder-images"}, other);
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(FilesUnder(other),
            (std::vector<std::string>{".sonvia-mirror.sqlite", "A/Jemand - Eins.mp3"}));

  ASSERT_EQ(Mirror().exitCode, 0);
  // The names are in byte order, where capitals come before small letters: Folder.PNG, Jemand,
  // cover.jpg.
  EXPECT_EQ(FilesUnder(mirror_), (std::vector<std::string>{".sonvia-mirror.sqlite", "A/Folder.PNG",
                                                           "A/Jemand - Eins.mp3", "A/cover.jpg"}));
  Picture("A/cover.jpg", "neu");
  const RunResult changed = MirrorJson();
  // The changed cover is copied; the track and Folder.PNG are the two skipped.
  EXPECT_EQ(Counts(changed), (CountMap{{"copy", 1}, {"skip", 2}}));
  EXPECT_EQ(ReadText(Mir("A/cover.jpg")), "neu");
}

TEST_F(CliMirror, DryRunShowsThePlanAndWritesNothing) {
  Source("A/1.flac", "Eins");
  Picture("A/cover.jpg", "jpg");
  const RunResult plan = Mirror({"--dry-run"});
  ASSERT_EQ(plan.exitCode, 0) << plan.err;
  EXPECT_EQ(Lines(plan.out), (std::vector<std::string>{
                                 "konvertieren: A/1.flac -> A/Jemand - Eins.mp3 (neue Datei)",
                                 "kopieren: A/cover.jpg -> A/cover.jpg (neue Datei)",
                                 "Plan: 1 konvertieren, 0 neu konvertieren, 0 Tags schreiben, 1 "
                                 "kopieren, 0 entfernen, 0 verwaist, 0 aktuell, 0 nicht "
                                 "angerührt, 0 Fehler."}));
  EXPECT_TRUE(FilesUnder(mirror_).empty()) << "not even a record";

  ASSERT_EQ(Mirror().exitCode, 0);
  Retitle("A/1.flac", "Zwei");
  ASSERT_TRUE(WriteFile(Mir("fremd.txt"), "x"));
  const auto before = Snapshot(mirror_, true);
  const RunResult json = MirrorJson({"--dry-run"});
  const std::vector<std::string> lines = Lines(json.out);
  // One line each for the track, the cover and the foreign file, then the summary.
  ASSERT_EQ(lines.size(), 4u) << json.out;
  // The event lines carry full paths, unlike the text output, which names files relative to the
  // library and the mirror. The index starts at 1.
  EXPECT_TRUE(Contains(lines[0], R"("event":"planned","index":1,"source":")" + Lib("A/1.flac") +
                                     R"(","output":")" + Mir("A/Jemand - Zwei.mp3") +
                                     R"(","action":"retag","reason":"tags_changed"})"))
      << lines[0];
  EXPECT_TRUE(Contains(lines[1], R"("action":"skip","reason":"up_to_date")"));
  EXPECT_TRUE(Contains(lines[2], R"("output":")" + Mir("fremd.txt") +
                                     R"(","action":"left_alone","reason":"not_made_here")"));
  EXPECT_EQ(Counts(json), (CountMap{{"retag", 1}, {"skip", 1}, {"left_alone", 1}}));
  EXPECT_TRUE(Contains(lines[3], R"("planned":true)"));
  // Compared with times, so the planned retag and rename must not have touched anything.
  EXPECT_EQ(Snapshot(mirror_, true), before);
}

TEST_F(CliMirror, WrongFoldersAndOptionsAreUsageErrorsBeforeAnythingIsWritten) {
  Source("A/1.flac", "Eins");
  // An existing folder, so the refusal is about where it lies and not about a missing folder.
  const std::string inside = MakeDir("Bibliothek/Spiegel");
  const std::string missing = Path("fehlt");
  // Arguments and a part of the message they must give. Path("") is the folder that holds the
  // mirror, so using it as the output puts the library inside its own mirror.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--mirror", missing, "-o", mirror_}, "Die Bibliothek \"" + missing + "\" gibt es nicht."},
      {{"--mirror", library_, "-o", missing},
       "Der Spiegelordner \"" + missing + "\" gibt es nicht."},
      {{"--mirror", library_, "-o", library_ + "/"}, "derselbe Ordner"},
      {{"--mirror", library_, "-o", inside}, "liegt in der Bibliothek"},
      {{"--mirror", mirror_, "-o", Path("")}, "liegt im Spiegelordner"},
      {{"--mirror", library_}, "--mirror braucht den Spiegelordner mit --output."},
      {{"--mirror", library_, "-o", mirror_, Lib("A/1.flac")}, "keine weiteren Dateien"},
      {{"--mirror", library_, "-o", mirror_, "--no-keep-tree"}, "ohne --no-keep-tree"},
      {{"--mirror", library_, "-o", mirror_, "--skip-existing"}, "ohne --existing"},
      {{"--mirror", library_, "-o", mirror_, "--delete-source"}, "schließen sich aus"},
      {{"--mirror", library_, "-o", mirror_, "--shard", "5/4"}, "--shard erwartet K/N"},
      {{"--prune", Lib("A/1.flac")}, "--prune gilt nur mit --mirror."},
      {{"--shard", "1/2", Lib("A/1.flac")}, "--shard gilt nur mit --mirror."},
  };
  for (const auto& [args, text] : cases) {
    const RunResult run = Convert(args);
    // Usage errors end with 2, apart from the 0 of a finished run.
    EXPECT_EQ(run.exitCode, 2) << text;
    EXPECT_TRUE(Contains(run.err, text)) << run.err;
    // FilesUnder lists hidden files too, so this also shows that no record was begun.
    EXPECT_TRUE(FilesUnder(mirror_).empty()) << text;
    EXPECT_TRUE(FilesUnder(inside).empty()) << text;
  }
}

TEST_F(CliMirror, ASignalStopsTheRunAndTheNextFinishesIt) {
  Source("A/1.flac", "Eins");
  Source("A/2.flac", "Zwei");
  fs::remove(stubs_.File("go"));  // the encoders wait
  const pid_t pid = Spawn(EnvCommand({"--mirror", library_, "-o", mirror_, "-j", "2"}));
  // The signal has to arrive in the middle of a conversion, so wait until an encoder has started;
  // with the gate closed it cannot finish in the meantime.
  ASSERT_TRUE(WaitUntil([this] { return !StubPids().empty(); }));
  ::kill(pid, SIGTERM);
  // 128 + 15: the process ended by SIGTERM itself.
  EXPECT_EQ(Reap(pid), 143);
  // Snapshot leaves out the record, which the stopped run may have begun; half-made outputs would
  // be listed.
  EXPECT_TRUE(Snapshot(mirror_).empty()) << "nothing of the conversions is left";
  // Without this the encoders of the next run would wait as well.
  OpenGate();
  const RunResult next = MirrorJson();
  ASSERT_EQ(next.exitCode, 0) << next.err;
  // Both tracks are converted now, so the stopped run had recorded neither as done.
  EXPECT_EQ(Counts(next), (CountMap{{"convert", 2}}));
}

TEST_F(CliMirror, AKilledRunIsFinishedByTheNextAsIfUninterrupted) {
  MakeLibrary();
  const std::string empty = MakeDir("leer");
  // mirror_ is filled from the library as it was and then serves as a template: the rounds below
  // change copies of it, never the folder itself.
  const std::string before = mirror_;
  ASSERT_EQ(Mirror({"-j", "2"}, before).exitCode, 0);
  ChangeLibrary();
  // What a first run over the changed library must give, made in a fresh folder without
  // interruption.
  const std::string firstExpected = MakeDir("erster");
  ASSERT_EQ(Mirror({"--prune", "-j", "2"}, firstExpected).exitCode, 0);
  // The uninterrupted run, and how long it takes.
  const std::string expected = Path("erwartet");
  // The target must not exist yet, or cp would put the copy inside it. -a brings the hidden record
  // and the file times along.
  ASSERT_EQ(sonvia::test::RunProgram("cp", {"-a", before, expected}).exitCode, 0);
  const auto start = Clock::now();
  ASSERT_EQ(Mirror({"--prune", "-j", "2"}, expected).exitCode, 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  // The two results are kept apart because a retagged output and a freshly encoded one need not
  // have the same bytes.
  const auto second = Snapshot(expected);
  const auto first = Snapshot(firstExpected);
  ASSERT_EQ(first.size(), 12u);

  // Every test run kills at other moments; the seed goes into the failure message so that its
  // delays can be drawn again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // From the very start up to the time the whole update took, so the kill can fall anywhere in the
  // run.
  std::uniform_int_distribution<long> delay(0, span.count());
  const std::string work = Path("work");
  // Rounds 0, 3, 6 and 9 start from the empty mirror, the other eight from the made one.
  for (int round = 0; round < 12; ++round) {
    // Killed in a first run (into an empty mirror) and in a run that changes a made one.
    const bool firstRun = round % 3 == 0;
    // As above, cp needs a target that does not exist.
    fs::remove_all(work);
    ASSERT_EQ(sonvia::test::RunProgram("cp", {"-a", firstRun ? empty : before, work}).exitCode, 0);
    const std::vector<std::string> args = {"--mirror", library_, "-o", work, "--prune", "-j", "2"};
    const pid_t pid = Spawn(EnvCommand(args));
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(pid, SIGKILL);
    // The result is ignored, since the run may have ended before the kill reached it. The wait is
    // needed all the same: the next run must not start while the old one is still there.
    Reap(pid);
    const RunResult after = Convert(args);
    ASSERT_EQ(after.exitCode, 0) << "round " << round << ": " << after.err;
    // Compares names and bytes, not times. Temporary files left behind by the killed run would
    // count as a difference.
    EXPECT_EQ(Snapshot(work), firstRun ? first : second) << "round " << round << "\n" << after.out;
    const RunResult again = MirrorJson({"--prune"}, work);
    // Nine tracks and three covers: the finishing run must also have left a complete record.
    EXPECT_EQ(Counts(again), (CountMap{{"skip", 12}})) << "round " << round;
  }
}

TEST_F(CliMirror, FourSharesAtOnceThenTheWholeLibraryFindsNothingToDo) {
  MakeLibrary();
  // Ten tracks and three covers, which gives the 13 below.
  Source("Album 4/1.flac", "T41");
  std::vector<pid_t> shares;
  // All four are started before any is waited for, so that they work on the mirror side by side.
  for (int k = 1; k <= 4; ++k) {
    shares.push_back(Spawn(EnvCommand(
        {"--mirror", library_, "-o", mirror_, "--shard", std::to_string(k) + "/4", "-j", "2"})));
  }
  for (pid_t pid : shares)
    EXPECT_EQ(Reap(pid), 0);
  for (int k = 1; k <= 4; ++k)
    EXPECT_TRUE(fs::exists(Mir(".sonvia-mirror." + std::to_string(k) + "-of-4.sqlite"))) << k;
  // Runs without --shard, so it has to know what all four shares recorded; otherwise it could not
  // skip every file.
  const RunResult whole = MirrorJson();
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(Counts(whole), (CountMap{{"skip", 13}}));
  EXPECT_EQ(Snapshot(mirror_).size(), 13u);
  // One start for each track: no two shares encoded the same one, and the whole run encoded none
  // again.
  EXPECT_EQ(Encoders(), 10);
}

}  // namespace
}  // namespace sonvia::cli::test
