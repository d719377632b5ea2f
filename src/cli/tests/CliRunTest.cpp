// sonvia-convert as a user runs it: inputs, names, trees, exit status, reports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "CliFixture.h"

namespace sonvia::cli::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::FfmpegPcm;
using sonvia::test::ReadText;
using sonvia::test::WriteFile;

using Files = std::vector<std::string>;

// The folder mixes files to take with entries to leave out: hidden files, a hidden folder, a text
// file and a link to a folder. An extension in capitals counts as supported.
TEST_F(CliTest, FolderGivesItsSupportedFilesInNameOrderAsADropDoes) {
  for (const char* name :
       {"in/b.wav", "in/b/c.wav", "in/LOUD.WAV", "in/sub/deeper/d.flac", "in/.hidden.wav",
        "in/.versteckt/x.wav", "elsewhere/e.wav", "elsewhere/f.wav"}) {
    Tone(name);
  }
  ASSERT_TRUE(WriteFile(Path("in/notes.txt"), "kein Ton"));
  fs::create_directory_symlink(Path("elsewhere"), Path("in/link"));  // a folder: not followed
  fs::create_symlink(Path("elsewhere/f.wav"), Path("in/f.wav"));     // a file: taken
  MakeDir("out");
  // With one job the report's lines come in the order in which the files were taken, so that order
  // can be compared.
  const RunResult r = Convert({"in", "-f", "wav", "--keep-names", "-j", "1", "-o", "out"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Entries that are left out while a folder is searched are no errors and are not mentioned.
  EXPECT_EQ(r.err, "");
  const std::string in = Path("in/"), out = Path("out/");
  // The order is by bytes of the path: capitals come before small letters, and "b.wav" before
  // "b/c.wav" because the dot precedes the slash. f.wav is reported under its link's path, and
  // e.wav, which only the folder link leads to, is absent.
  EXPECT_EQ(Lines(r.out),
            (Files{in + "LOUD.WAV -> " + out + "LOUD.wav: Datei erfolgreich konvertiert.",
                   in + "b.wav -> " + out + "b.wav: Datei erfolgreich konvertiert.",
                   in + "b/c.wav -> " + out + "c.wav: Datei erfolgreich konvertiert.",
                   in + "f.wav -> " + out + "f.wav: Datei erfolgreich konvertiert.",
                   in + "sub/deeper/d.flac -> " + out + "d.wav: Datei erfolgreich konvertiert.",
                   "Vorgang erfolgreich beendet."}));
  EXPECT_EQ(FilesUnder(Path("out")), (Files{"LOUD.wav", "b.wav", "c.wav", "d.wav", "f.wav"}));
  // Both files are decoded to 16-bit samples and compared, so the conversion from FLAC to WAV must
  // not change a sample.
  EXPECT_EQ(FfmpegPcm(Path("out/d.wav"), "s16le"),
            FfmpegPcm(Path("in/sub/deeper/d.flac"), "s16le"));
}

// Two sources have the same file name in folders of the same name under different albums. Whether
// they collide depends on --keep-tree alone.
TEST_F(CliTest, KeepTreeRebuildsEachFoldersTreeWithoutCountingAcrossFolders) {
  for (const char* name : {"in/Künstler/Album 1/CD1/01.wav", "in/Künstler/Album 2/CD1/01.wav",
                           "in/Künstler/Album 1/02.wav", "single/solo.wav"}) {
    Tone(name);
  }
  MakeDir("tree");
  // The two calls that follow share these inputs and options, so they differ in the layout of
  // their outputs and in -j, which fixes the order in the flat one.
  const std::vector<std::string> common = {"in", "single/solo.wav", "-f", "wav", "--keep-names"};
  std::vector<std::string> args = common;
  args.insert(args.end(), {"--keep-tree", "-o", "tree"});
  const RunResult kept = Convert(args);
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  // The tree begins below the folder that was given, so "in" is not part of it. A file named by
  // itself has no tree and lands directly in the output folder.
  EXPECT_EQ(FilesUnder(Path("tree")),
            (Files{"Künstler/Album 1/02.wav", "Künstler/Album 1/CD1/01.wav",
                   "Künstler/Album 2/CD1/01.wav", "solo.wav"}));

  // Without it, all land in one folder and the second 01 is counted on; beside each source,
  // the tree is the sources' own.
  MakeDir("flat");
  args = common;
  args.insert(args.end(), {"-j", "1", "-o", "flat"});
  ASSERT_EQ(Convert(args).exitCode, 0);
  // The four sources give four files, as the second 01.wav becomes "01 (2).wav". It is listed
  // first because a blank sorts before a dot.
  EXPECT_EQ(FilesUnder(Path("flat")), (Files{"01 (2).wav", "01.wav", "02.wav", "solo.wav"}));
  const RunResult beside =
      Convert({"in", "-f", "ogg", "--keep-names", "--keep-tree", "--beside-source"});
  ASSERT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_TRUE(fs::exists(Path("in/Künstler/Album 2/CD1/01.ogg")));
  EXPECT_TRUE(fs::exists(Path("in/Künstler/Album 1/02.ogg")));
}

// The output tree already holds "Album" as a link to a folder elsewhere. Making Album/CD1 for the
// first source would follow that link and create a folder outside the output folder.
TEST_F(CliTest, LinkInTheOutputTreeLeadingOutsideMakesNoFolderThere) {
  Tone("in/Album/CD1/x.wav");
  Tone("in/Anderes/y.wav");
  MakeDir("out");
  MakeDir("outside");
  fs::create_directory_symlink(Path("outside"), Path("out/Album"));
  const RunResult r = Convert({"in", "-f", "wav", "--keep-names", "--keep-tree", "-o", "out"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(
      Contains(r.err, Path("in/Album/CD1/x.wav") +
                          ": Der Name der Ausgabedatei führt aus dem Ausgabeordner hinaus."))
      << r.err;
  EXPECT_EQ(FilesUnder(Path("outside")), Files{});
  // FilesUnder lists files and no empty folders, so a CD1 made there would go unnoticed by the
  // check before this one.
  EXPECT_FALSE(fs::exists(Path("outside/CD1")));
  EXPECT_TRUE(fs::exists(Path("out/Anderes/y.wav")));
}

// Four inputs fail or convert each in its own way: a file that is no audio, a path that does not
// exist, a folder without audio files and a good file.
TEST_F(CliTest, EachFailureIsReportedOnceWithItsReasonAndTheRestConverts) {
  Tone("good.wav");
  ASSERT_TRUE(WriteFile(Path("bad.wav"), "RIFF? nein"));
  MakeDir("leer/sub");
  ASSERT_TRUE(WriteFile(Path("leer/sub/notes.txt"), "x"));
  const RunResult r = Convert(
      {"bad.wav", "missing.flac", "leer", "good.wav", "-f", "wav", "--keep-names", "-o", "out"});
  // One failure is enough for status 1, even though the rest converts.
  EXPECT_EQ(r.exitCode, 1);
  // bad.wav is named first but reported last: missing paths and empty folders show when the inputs
  // are gathered, while a broken file shows only when it is read.
  EXPECT_EQ(
      Lines(r.err),
      (Files{"sonvia-convert: " + Path("missing.flac") + ": Datei oder Verzeichnis nicht gefunden.",
             "sonvia-convert: " + Path("leer") + ": Keine unterstützten Audiodateien gefunden.",
             "sonvia-convert: " + Path("bad.wav") + ": Die Quelldatei ist keine Audiodatei."}))
      << r.err;
  // Standard output has the converted file and the end, no word of the failures.
  EXPECT_EQ(
      Lines(r.out),
      (Files{Path("good.wav") + " -> " + Path("out/good.wav") + ": Datei erfolgreich konvertiert.",
             "Vorgang beendet. 3 von 4 Dateien konnten nicht konvertiert werden."}));
  EXPECT_EQ(FilesUnder(Path("out")), Files{"good.wav"});  // made: one level below the work folder
}

// Status 2 stands for a call that is refused as a whole, unlike status 1, where some of the files
// failed. The set-up makes a folder with a settings file's name, a plain file where a folder is
// wanted and a list with a NUL in it.
TEST_F(CliTest, UsageErrorsGiveStatusTwoAndTouchNothing) {
  Tone("a.wav");
  MakeDir("einstellungen.ini");
  ASSERT_TRUE(WriteFile(Path("datei"), "x"));
  // The NUL is added as a string of its own because a plain literal would end there. It stands in
  // the second line, which the expected message names.
  ASSERT_TRUE(WriteFile(Path("nul.txt"), "a.wav\nb.wav" + std::string(1, '\0') + "c.wav\n"));
  // Each case pairs the arguments with a part of the message. The output paths fail for different
  // reasons: "nicht/da" lacks its parent folder, while "datei/neu" has a file in the parent's
  // place. The latter has to fail under --dry-run too.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--falsch", "a.wav"}, "Unbekannte Option: --falsch"},
      {{"--ouptut", "x", "a.wav"}, "Unbekannte Option: --ouptut (meinten Sie --output?)"},
      {{"-f", "wav"}, "Keine Dateien oder Ordner angegeben."},
      {{"a.wav", "-o", "nicht/da"},
       "Pfad ist ungültig: " + Path("nicht/da") + " (Datei oder Verzeichnis nicht gefunden)"},
      {{"a.wav", "-o", "datei/neu"},
       "Pfad ist ungültig: " + Path("datei/neu") + " (Ist kein Verzeichnis)"},
      {{"a.wav", "--dry-run", "-o", "datei/neu"}, "(Ist kein Verzeichnis)"},
      {{"--from-list", "nul.txt", "-o", "neu"},
       "Die Liste \"nul.txt\" enthält in Zeile 2 ein NUL-Zeichen; eine Liste mit NUL als "
       "Trenner (find -print0) braucht -0."},
      {{"a.wav", "--settings", "fehlt.ini"}, "\"fehlt.ini\" kann nicht gelesen werden"},
      {{"a.wav", "--settings", "einstellungen.ini"}, "Ist ein Verzeichnis"},
      {{"--from-list", "fehlt.txt"}, "Die Liste \"fehlt.txt\" kann nicht gelesen werden."},
      {{"a.wav", "--mask", "../[Titel]"}, "--mask darf kein \"/\" enthalten"},
  };
  for (const auto& [args, message] : cases) {
    const RunResult r = Convert(args);
    EXPECT_EQ(r.exitCode, 2) << message;
    EXPECT_TRUE(Contains(r.err, message)) << r.err;
    EXPECT_TRUE(Contains(r.err, "sonvia-convert --help zeigt die Optionen.")) << r.err;
  }
  // The settings file of the current folder, when there is one, must be readable too.
  MakeDir("settings.ini");
  // settings.ini is now a folder. It is not named on the command line, yet the call is refused all
  // the same and not carried out with default settings.
  EXPECT_EQ(Convert({"a.wav", "-f", "wav", "-o", "out"}).exitCode, 2);
  // Just the three files of the set-up remain. The two folders with .ini names are not listed
  // because FilesUnder gives files only.
  EXPECT_EQ(FilesUnder(work_.path()), (Files{"a.wav", "datei", "nul.txt"}));
}

// One output exists beforehand with known contents, so the test can tell a name that is only
// reported from a file that is written.
TEST_F(CliTest, DryRunShowsEveryNameAndWritesNothing) {
  Tone("in/A/x.wav");
  Tone("in/B/x.wav");
  Tone("in/B/y.wav");
  MakeDir("out/A");
  ASSERT_TRUE(WriteFile(Path("out/A/x.wav"), "alt"));
  const RunResult r =
      Convert({"--dry-run", "in", "-f", "wav", "--keep-names", "--keep-tree", "-o", "out"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // An existing output is marked as one that would be replaced. B/x.wav gets no number, since with
  // --keep-tree it does not meet A/x.wav in one folder.
  EXPECT_EQ(
      Lines(r.out),
      (Files{Path("in/A/x.wav") + " -> " + Path("out/A/x.wav") + " (vorhanden, wird ersetzt)",
             Path("in/B/x.wav") + " -> " + Path("out/B/x.wav"),
             Path("in/B/y.wav") + " -> " + Path("out/B/y.wav"), "Vorgang erfolgreich beendet."}));
  EXPECT_EQ(FilesUnder(Path("out")), Files{"A/x.wav"});
  EXPECT_EQ(ReadText(Path("out/A/x.wav")), "alt");
  // Nor does it make the output folder.
  const RunResult flat = Convert(
      {"--dry-run", "in", "-f", "wav", "-j", "1", "--keep-names", "--skip-existing", "-o", "neu"});
  ASSERT_EQ(flat.exitCode, 0) << flat.err;
  EXPECT_TRUE(Contains(flat.out, Path("in/B/x.wav") + " -> " + Path("neu/x (2).wav")));
  EXPECT_FALSE(fs::exists(Path("neu")));
}

// The first run shows that a source stays without the option. The second meets the first one's
// good.ogg, replaces it and only then may delete good.wav.
TEST_F(CliTest, DeleteSourceDeletesOnlyConvertedSources) {
  Tone("good.wav");
  ASSERT_TRUE(WriteFile(Path("bad.wav"), "kein Ton"));
  const RunResult kept = Convert({"good.wav", "-f", "ogg", "--keep-names", "-o", "out"});
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_TRUE(fs::exists(Path("good.wav")));
  const RunResult r =
      Convert({"good.wav", "bad.wav", "-f", "ogg", "--keep-names", "--delete-source", "-o", "out"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(fs::exists(Path("good.wav")));
  EXPECT_TRUE(fs::exists(Path("bad.wav")));
  EXPECT_TRUE(fs::exists(Path("out/good.ogg")));
}

// Both sources get the same tags and so the same name; one job makes it certain that the second
// source is the one to be numbered.
TEST_F(CliTest, SkipExistingLeavesOutputsAndCountsNamesOnAsBefore) {
  Tone("one.wav");
  Tone("two.wav");
  const std::vector<std::string> args = {"one.wav", "two.wav",  "-f",    "wav",     "-j", "1",
                                         "--tag",   "artist=A", "--tag", "title=T", "-o", "out"};
  ASSERT_EQ(Convert(args).exitCode, 0);
  EXPECT_EQ(FilesUnder(Path("out")), (Files{"A - T (2).wav", "A - T.wav"}));
  // The outputs are overwritten with a short text, so a later run that touches them can be told
  // from one that leaves them.
  for (const char* name : {"out/A - T.wav", "out/A - T (2).wav"})
    ASSERT_TRUE(WriteFile(Path(name), "alt"));
  std::vector<std::string> skipping = args;
  skipping.push_back("--skip-existing");
  // The second source must again come to "A - T (2).wav" and be skipped there. If it looked for
  // the next free name, a third file would appear with every repeated call.
  const RunResult skipped = Convert(skipping);
  ASSERT_EQ(skipped.exitCode, 0) << skipped.err;
  EXPECT_TRUE(
      Contains(skipped.out, "A - T (2).wav: Übersprungen, die Ausgabedatei gibt es schon."));
  EXPECT_EQ(ReadText(Path("out/A - T.wav")), "alt");
  EXPECT_EQ(ReadText(Path("out/A - T (2).wav")), "alt");
  ASSERT_EQ(Convert(args).exitCode, 0);  // by default replaced, as the window does
  // Still two files: a repeated run comes to the same names and replaces them.
  EXPECT_EQ(FilesUnder(Path("out")), (Files{"A - T (2).wav", "A - T.wav"}));
  EXPECT_NE(ReadText(Path("out/A - T.wav")), "alt");
}

// The names hold a newline, outer blanks, a leading dash, a backslash and quotes, invalid UTF-8, a
// tab and a carriage return. With NUL as the separator none of these can end an entry early.
TEST_F(CliTest, NulSeparatedListsTakeAnyFileName) {
  const Files names = {"neue\nZeile.wav",     " Leer zeichen .wav",  "-strich.wav",
                       "\\rück\"strich'.wav", "\xff\xfe kaputt.wav", "tab\tcr\r.wav"};
  std::string list;
  // Tone returns the path of the file it made. The appended NUL ends each entry, the last one
  // included, as find -print0 does.
  for (const std::string& name : names)
    list += Tone("in/" + name) + '\0';
  ASSERT_TRUE(WriteFile(Path("liste0"), list));
  const RunResult r =
      Convert({"-0", "--from-list", "-", "-f", "wav", "--keep-names", "-o", "out"}, Path("liste0"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // As many outputs as names means that no entry was split and that no two came to the same output
  // name.
  EXPECT_EQ(FilesUnder(Path("out")).size(), names.size());
  // A file name does not break the report's lines.
  EXPECT_TRUE(Contains(r.out, Path("in/neue?Zeile.wav") + " -> ")) << r.out;
  // One line for each file and one for the end. A newline or carriage return printed as it is
  // would give more.
  EXPECT_EQ(Lines(r.out).size(), names.size() + 1);

  // Read by lines, the same list is refused as a whole: nothing converted, nothing made.
  const RunResult lines = Convert({"--from-list", "liste0", "-f", "wav", "-o", "neu"});
  EXPECT_EQ(lines.exitCode, 2);
  EXPECT_TRUE(Contains(lines.err, "ein NUL-Zeichen; eine Liste mit NUL als Trenner")) << lines.err;
  EXPECT_FALSE(fs::exists(Path("neu")));
}

// Runs the same conversion three times with no -o: without a settings file, with one that names a
// folder and with one that does not. The output goes to a different place each time.
TEST_F(CliTest, WithoutASettingsFileOutputsGoToTheCurrentFolder) {
  // An empty folder takes the place of the home folder, so that the user's own settings and files
  // stay out of the test and anything written there is seen.
  sonvia::test::TempDir home;
  env_ = {"HOME=" + home.path()};
  Tone("in/a.wav");
  const RunResult r = Convert({"in/a.wav", "-f", "ogg", "--keep-names"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The output is in the current folder and not beside its source in "in".
  EXPECT_EQ(FilesUnder(work_.path()), (Files{"a.ogg", "in/a.wav"}));
  EXPECT_EQ(FilesUnder(home.path()), Files{});
  // A settings file names its own folder, and without one in it the window's default: the home
  // folder.
  ASSERT_TRUE(WriteFile(Path("settings.ini"), "[Allgemein]\nDefaultOutDir=" + Path("ziel") + "\n"));
  ASSERT_EQ(Convert({"in/a.wav", "-f", "ogg", "--keep-names"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(Path("ziel/a.ogg")));
  ASSERT_TRUE(WriteFile(Path("settings.ini"), "[Allgemein]\nNamingMask=[Titel]\n"));
  ASSERT_EQ(Convert({"in/a.wav", "-f", "ogg", "--keep-names"}).exitCode, 0);
  // Only the third run may write here. Had an earlier one done so as well, the first check of this
  // folder or the contents of "ziel" would have shown it.
  EXPECT_EQ(FilesUnder(home.path()), Files{"a.ogg"});
}

TEST_F(CliTest, FromListTakesFilesAndFoldersFromAFileOrStandardInput) {
  Tone("a.wav");
  Tone("dir/b.wav");
  Tone("c d.wav");
  // The list has a line ending in CR LF, an empty line, the full path of a folder and a last line
  // without an end. Together they have to give exactly three files.
  ASSERT_TRUE(WriteFile(Path("list.txt"), "a.wav\r\n\n" + Path("dir") + "\nc d.wav"));
  const RunResult fromFile =
      Convert({"--from-list", "list.txt", "-f", "wav", "--keep-names", "-o", "out1"});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_EQ(FilesUnder(Path("out1")), (Files{"a.wav", "b.wav", "c d.wav"}));
  // A dash as the list's name means standard input, which is fed from the same file, so both ways
  // must give the same result.
  const RunResult fromStdin =
      Convert({"-f", "wav", "--keep-names", "-o", "out2", "--from-list", "-"}, Path("list.txt"));
  ASSERT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
  EXPECT_EQ(FilesUnder(Path("out2")), (Files{"a.wav", "b.wav", "c d.wav"}));
}

TEST_F(CliTest, QuietPrintsOnlyErrors) {
  Tone("good.wav");
  ASSERT_TRUE(WriteFile(Path("bad.wav"), "kein Ton"));
  const RunResult r = Convert({"--quiet", "good.wav", "bad.wav", "-f", "wav", "-o", "out"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  // The whole of standard error is compared, so under --quiet a note or a progress line would fail
  // the test as well.
  EXPECT_EQ(Lines(r.err),
            Files{"sonvia-convert: " + Path("bad.wav") + ": Die Quelldatei ist keine Audiodatei."});
}

TEST_F(CliTest, NamesFollowTheSettingsOfTheCurrentFolderAndTheOptions) {
  // The settings fix a mask and an AAC container that the options below override one at a time.
  // The first call without options shows what the file alone gives.
  ASSERT_TRUE(
      WriteFile(Path("settings.ini"),
                "[Allgemein]\nNamingMask=[Album] - [Titel]\n[AAC-Format]\ncbAACOutFormat=2\n"));
  // The tags hold characters that cannot go into a name as they are: the title "a/b: c?" becomes
  // "ab c", and the artist "A/.." becomes "A..", so a slash in a tag makes no folder.
  Tone("tagged.mp3", 0.3,
       {"-metadata", "artist=A/..", "-metadata", "title=a/b: c?", "-metadata", "album=Platte"});
  Tone("untagged.wav");
  // Plans the name in a dry run and returns the part after the output folder. If the first line
  // does not have the expected form, the whole output comes back, so a failed comparison shows
  // what was printed.
  const auto planned = [&](std::vector<std::string> options) {
    std::vector<std::string> args = {"--dry-run", "-f", "aac", "-o", "out", "tagged.mp3"};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = Convert(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string prefix = Path("tagged.mp3") + " -> " + Path("out/");
    return Lines(r.out).empty() || !Lines(r.out)[0].starts_with(prefix)
               ? r.out
               : Lines(r.out)[0].substr(prefix.size());
  };
  // The mask [Album] - [Titel] gives "Platte", " - " and "ab c"; the container from the settings
  // adds ".m4a".
  EXPECT_EQ(planned({}), "Platte - ab c.m4a");
  EXPECT_EQ(planned({"--mask", "[Interpret]_[Titel]"}), "A.._ab c.m4a");
  EXPECT_EQ(planned({"--keep-names"}), "tagged.m4a");
  EXPECT_EQ(planned({"--aac-container", "mp4"}), "Platte - ab c.mp4");
  // A tag given as an option replaces the source's own before the mask is filled in.
  EXPECT_EQ(planned({"--tag", "album=Andere"}), "Andere - ab c.m4a");

  // Every source type names its output by its tags, as in the window (FLAC through TagLib).
  Tone("tagged.flac", 0.3,
       {"-metadata", "artist=B", "-metadata", "title=Flach", "-metadata", "album=Platte"});
  const RunResult flac = Convert({"--dry-run", "-f", "aac", "-o", "out", "tagged.flac"});
  EXPECT_TRUE(Contains(flac.out, Path("out/Platte - Flach.m4a"))) << flac.out;

  // Too few tags for the mask: a note, and the source's name.
  const RunResult few = Convert({"--dry-run", "-f", "aac", "-o", "out", "untagged.wav"});
  EXPECT_TRUE(Contains(few.out, Path("out/untagged.m4a")));
  EXPECT_TRUE(Contains(few.err, "sonvia-convert: Hinweis: " + Path("untagged.wav") +
                                    ": Titel Nr 1 hat anscheinend wenige oder keine Tag-Angabe."));
}

// From in/out the mask's two steps up lead to the work folder, where T.wav would appear in the
// listing below. A mask like this is refused with status 2 when given by --mask; from the settings
// file it fails the single conversion, with status 1.
TEST_F(CliTest, MaskLeadingOutOfTheOutputFolderWritesNothingThere) {
  ASSERT_TRUE(WriteFile(Path("settings.ini"), "[Allgemein]\nNamingMask=../../[Titel]\n"));
  Tone("in/a.mp3", 0.3, {"-metadata", "artist=A", "-metadata", "title=T"});
  const RunResult r = Convert({"in/a.mp3", "-f", "wav", "-o", "in/out"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.err, "Der Name der Ausgabedatei führt aus dem Ausgabeordner hinaus."))
      << r.err;
  EXPECT_EQ(FilesUnder(work_.path()), (Files{"in/a.mp3", "settings.ini"}));
}

// An output folder given as "-x" (after "-o", relative) reaches lame as an absolute path.
TEST_F(CliTest, ARelativeOutputFolderBeginningWithADashIsNoEncoderOption) {
  Tone("a.wav");
  const RunResult r = Convert({"a.wav", "-f", "mp3", "--keep-names", "-o", "-x"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesUnder(Path("-x")), Files{"a.mp3"});
}

// Both paths exist as directory entries but hold no settings that could be read, and the message
// has to say which kind of entry each one is.
TEST_F(CliTest, ASettingsFileThatIsNoFileIsNamedForWhatItIs) {
  Tone("a.wav");
  // Opening a FIFO for reading blocks until someone opens it for writing, and no one does here.
  // The program has to recognise it without waiting for a writer.
  ASSERT_EQ(::mkfifo(Path("fifo.ini").c_str(), 0600), 0);
  fs::create_symlink("fehlt.ini", Path("link.ini"));
  const std::pair<std::string, std::string> kCases[] = {
      {"fifo.ini", "Ist eine benannte Pipe (FIFO)"},
      {"link.ini", "Ist eine symbolische Verknüpfung, deren Ziel fehlt"}};
  for (const auto& [file, reason] : kCases) {
    const RunResult r = Convert({"a.wav", "--settings", file, "-o", "out"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, "\"" + file + "\" kann nicht gelesen werden: " + reason)) << r.err;
  }
}

// The mask read from the settings file has a NUL inside its placeholder. The name in the JSON
// record has to be that of the file on disk, not a longer one that continues behind the NUL.
TEST_F(CliTest, AMaskWithANulNamesTheFileItWrites) {
  Tone("a.flac", 0.3,
       {"-metadata", "title=Titel", "-metadata", "artist=Wer", "-metadata", "album=Alb"});
  // The length has to be given, as the constructor would otherwise stop at the NUL: 12 bytes for
  // the section line, 15 for the next and 21 for the mask's line, the NUL among them, make 48. It
  // must be adjusted when the text changes.
  ASSERT_TRUE(WriteFile(Path("settings.ini"),
                        std::string("[Allgemein]\nrbNamingMask=1\nNamingMask=[Ti\0tel]x\n", 48)));
  const RunResult r = Convert({"--json", "a.flac", "-f", "wav", "-o", "out"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The name ends at the NUL, which leaves "[Ti" and the extension; the cut placeholder is taken
  // as plain text and not replaced by the title.
  EXPECT_EQ(FilesUnder(Path("out")), Files{"[Ti.wav"});
  EXPECT_TRUE(Contains(r.out, "[Ti.wav")) << r.out;
}

}  // namespace
}  // namespace sonvia::cli::test
