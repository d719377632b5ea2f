/*
 * Runs the mirror of a library folder against real files and checks three things after each run:
 * the plan's actions and reasons, the counts of sources read and encoded, and what lies in the
 * mirror folder. Most tests call Run several times on the same pair of folders. The first call
 * builds the mirror and its records, and later calls show how a change to a source, an output or a
 * setting is judged against them. The order of the calls is therefore part of each test. One test
 * leaves Run out and hands PlanMirror its input directly, to give it names that cannot be used.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MirrorFixture.h"

namespace sonvia::convert::test {
namespace {

using Kind = MirrorActionKind;
using Reason = MirrorReason;

// Append mode keeps the bytes already there. The stream is a temporary that closes at the end of
// the statement, so the file is complete on return.
void Append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::app | std::ios::binary) << bytes;
}

// Three sounds and one picture give three conversions and one copy. The second run over unchanged
// folders must then settle everything from the records, without opening a source for its sound.
TEST_F(MirrorTest, FirstRunConvertsAndTheNextTouchesNothing) {
  AddSource("Album/01.flac", "a.flac", "Eins");
  AddSource("Album/02.flac", "a.flac", "Zwei");
  AddSource("Single.flac", "a.flac");
  AddFile("Album/cover.jpg", "jpeg bytes");
  RunSetup setup;
  setup.encoder = kFfmpegMp3Encoder;

  const RunOutcome first = Run(setup);
  ASSERT_EQ(first.error, "");
  EXPECT_EQ(first.plan.Count(Kind::Convert), 3);
  EXPECT_EQ(first.plan.Count(Kind::Copy), 1);
  EXPECT_EQ(first.encoded, 3);
  const std::map<std::string, std::string> made = Snapshot();
  // Only the keys count; the empty values just let the list share the snapshot's type. Folders
  // appear as entries of their own, with a trailing slash.
  const std::map<std::string, std::string> names = {{"Album/", ""},
                                                    {"Album/01.mp3", ""},
                                                    {"Album/02.mp3", ""},
                                                    {"Album/cover.jpg", ""},
                                                    {"Single.mp3", ""}};
  // Equal sizes together with every name being found mean that the mirror holds these five entries
  // and nothing else.
  ASSERT_EQ(made.size(), names.size());
  for (const auto& [name, unused] : names)
    EXPECT_TRUE(made.contains(name)) << name;
  EXPECT_GT(sonvia::test::DecodedSeconds(Mir("Album/02.mp3")), 0.3);
  EXPECT_EQ(TitleOf(Mir("Album/02.mp3")), "Zwei");
  // Taken before the second run, so that rewriting an output with the same bytes would still show.
  const auto time = TimeOf(Mir("Album/01.mp3"));

  const RunOutcome second = Run(setup);
  ASSERT_EQ(second.error, "");
  EXPECT_EQ(second.plan.Count(Kind::Skip), 4);
  // Four skips among four actions leave no room for an action of another kind.
  EXPECT_EQ(second.plan.actions.size(), 4u);
  EXPECT_EQ(second.plan.sourcesRead, 0) << "no source's sound may be read";
  EXPECT_EQ(second.named, 0);
  EXPECT_EQ(second.encoded, 0);
  EXPECT_EQ(Snapshot(), made);
  EXPECT_EQ(TimeOf(Mir("Album/01.mp3")), time);
}

TEST_F(MirrorTest, AnAddedAlbumIsConvertedAlone) {
  AddSource("Old/1.mp3");
  ASSERT_EQ(Run().error, "");
  AddSource("New/1.mp3");
  AddSource("New/2.mp3");
  const RunOutcome run = Run();
  ASSERT_EQ(run.error, "");
  // Kinds are compared in plan order: both files of New come before Old/1.mp3, although Old was
  // added first.
  EXPECT_EQ(Kinds(run.plan), (std::vector{Kind::Convert, Kind::Convert, Kind::Skip}));
  EXPECT_EQ(run.encoded, 2);
  EXPECT_TRUE(fs::exists(Mir("New/2.mp3")));
}

// The outputs are named after their titles, so a new title changes the tags and the path at once.
// The run has to move the output and rewrite its tags while the encoded sound stays as it was.
TEST_F(MirrorTest, ARetaggedSourceIsRetaggedWithoutEncoding) {
  AddSource("Album/1.mp3", "a.mp3", "Alt");
  AddSource("Album/2.mp3", "a.mp3", "Bleibt");
  RunSetup byTitle;
  // Builds the output from the source's folder and its present title: "Album/1.mp3" titled "Alt"
  // becomes "Album/Alt.mp3". The sources need a folder, as an empty parent path would give a name
  // starting with a slash.
  byTitle.name = [this](const std::string& rel) {
    return fs::path(rel).parent_path().string() + "/" + TitleOf(Lib(rel)) + ".mp3";
  };
  ASSERT_EQ(Run(byTitle).error, "");
  // The hash has to be taken now, because the next run removes Alt.mp3.
  const std::string sound = HashAudioPackets(Mir("Album/Alt.mp3")).hash;
  // Two empty hashes would compare equal at the end and prove nothing.
  ASSERT_FALSE(sound.empty());

  SetTitle(Lib("Album/1.mp3"), "Neu");
  const RunOutcome run = Run(byTitle);
  ASSERT_EQ(run.error, "");
  const MirrorAction retag = ActionOf(run.plan, "Album/1.mp3");
  EXPECT_EQ(retag.kind, Kind::Retag);
  EXPECT_EQ(retag.reason, Reason::TagsChanged);
  EXPECT_EQ(ActionOf(run.plan, "Album/2.mp3").kind, Kind::Skip);
  // Only the source that was changed is read, which is how new tags are told from new sound.
  EXPECT_EQ(run.plan.sourcesRead, 1);
  EXPECT_EQ(run.encoded, 0);
  // The output follows its new name; its sound is the old output's, byte for byte.
  EXPECT_FALSE(fs::exists(Mir("Album/Alt.mp3")));
  EXPECT_EQ(TitleOf(Mir("Album/Neu.mp3")), "Neu");
  EXPECT_EQ(HashAudioPackets(Mir("Album/Neu.mp3")).hash, sound);

  // Another run shows that the records took over the new name and stamps; otherwise the source
  // would be read or retagged again.
  const RunOutcome again = Run(byTitle);
  EXPECT_EQ(again.plan.Count(Kind::Skip), 2);
  EXPECT_EQ(again.plan.sourcesRead, 0);
}

TEST_F(MirrorTest, ATouchedSourceIsReadAndKept) {
  AddSource("1.mp3");
  ASSERT_EQ(Run().error, "");
  const auto time = TimeOf(Mir("1.mp3"));
  // The stamp moves back, not forward, so the source must be noticed because its time differs and
  // not because it is newer.
  fs::last_write_time(Lib("1.mp3"), fs::file_time_type::clock::now() - std::chrono::minutes(30));
  const RunOutcome touched = Run();
  EXPECT_EQ(touched.plan.sourcesRead, 1);
  // Stops here unless there is exactly one action, since the next lines index it.
  ASSERT_EQ(touched.plan.actions.size(), 1u);
  EXPECT_EQ(touched.plan.actions[0].kind, Kind::Skip);
  // The action stays a skip; the flag tells that the record's stamps are out of date although the
  // output is not.
  EXPECT_TRUE(touched.plan.actions[0].refresh);
  EXPECT_EQ(TimeOf(Mir("1.mp3")), time);
  // Its new stamps are recorded.
  EXPECT_EQ(Run().plan.sourcesRead, 0);
}

TEST_F(MirrorTest, ChangedSoundIsConvertedAgain) {
  AddSource("1.mp3", "a.mp3", "Titel");
  AddSource("2.mp3");
  ASSERT_EQ(Run().error, "");
  // Replaces the source at the same path and keeps the title, so the sound is the only difference
  // the plan can name as the reason.
  AddSource("1.mp3", "b.mp3", "Titel");
  const RunOutcome run = Run();
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(ActionOf(run.plan, "1.mp3").kind, Kind::Reconvert);
  EXPECT_EQ(ActionOf(run.plan, "1.mp3").reason, Reason::AudioChanged);
  EXPECT_EQ(run.encoded, 1);
  // Compares with the sample itself, which relies on the default setup passing an MP3 source's
  // packets through unchanged.
  EXPECT_EQ(HashAudioPackets(Mir("1.mp3")).hash, HashAudioPackets(Sample("b.mp3")).hash);
}

TEST_F(MirrorTest, ChangedSettingsConvertEverythingAgain) {
  AddSource("A/1.mp3");
  AddSource("A/2.mp3");
  AddFile("A/folder.png", "png");
  ASSERT_EQ(Run().error, "");
  RunSetup other;
  other.fingerprint = "settings-2";
  const RunOutcome run = Run(other);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.plan.Count(Kind::Reconvert), 2);
  EXPECT_EQ(ActionOf(run.plan, "A/1.mp3").reason, Reason::SettingsChanged);
  EXPECT_EQ(ActionOf(run.plan, "A/folder.png").kind, Kind::Skip) << "pictures take no settings";
  // The changed fingerprint alone decides this, so no source needs reading to plan it.
  EXPECT_EQ(run.plan.sourcesRead, 0);
  // The same settings again give three skips, two sounds and the picture, so the new fingerprint
  // was recorded.
  EXPECT_EQ(Run(other).plan.Count(Kind::Skip), 3);
}

TEST_F(MirrorTest, AGoneSourceIsAnOrphanUntilPruned) {
  AddSource("Keep/1.mp3");
  AddSource("Gone/Deep/1.mp3");
  AddFile("Gone/Deep/cover.jpg", "jpg");
  ASSERT_EQ(Run().error, "");
  // Only the sound goes; cover.jpg stays in the library and still loses its place in the mirror.
  fs::remove(Lib("Gone/Deep/1.mp3"));

  const RunOutcome kept = Run();
  ASSERT_EQ(kept.error, "");
  // The picture goes with the last sound of its folder.
  EXPECT_EQ(ActionOf(kept.plan, "Gone/Deep/1.mp3").kind, Kind::Orphan);
  EXPECT_EQ(ActionOf(kept.plan, "Gone/Deep/cover.jpg").kind, Kind::Orphan);
  // Without prune an orphan is only reported and its file stays on disk.
  EXPECT_TRUE(fs::exists(Mir("Gone/Deep/1.mp3")));

  RunSetup prune;
  prune.options.prune = true;
  const RunOutcome pruned = Run(prune);
  ASSERT_EQ(pruned.error, "");
  EXPECT_EQ(pruned.plan.Count(Kind::Remove), 2);
  EXPECT_FALSE(fs::exists(Mir("Gone"))) << "emptied folders go too";
  EXPECT_TRUE(fs::exists(Mir("Keep/1.mp3")));
  // A single skip is left, for Keep/1.mp3. Records left over from the removed files would show up
  // as further actions.
  const RunOutcome after = Run();
  EXPECT_EQ(Kinds(after.plan), (std::vector{Kind::Skip}));
}

// Sets up three kinds of file the mirror may not touch: one without a source, one that was there
// before its source, and an output edited after it was made. Neither a normal run nor a pruning
// one may change them.
TEST_F(MirrorTest, FilesTheMirrorDidNotMakeAreLeftAlone) {
  AddSource("A/1.mp3");
  AddSource("A/2.mp3");
  ASSERT_EQ(Run().error, "");
  ASSERT_TRUE(sonvia::test::WriteFile(Mir("A/notes.txt"), std::string("mine")));
  ASSERT_TRUE(sonvia::test::WriteFile(Mir("A/3.mp3"), std::string("mine too")));
  AddSource("A/3.mp3");
  Append(Mir("A/1.mp3"), "edited");
  AddSource("A/1.mp3", "b.mp3");  // and its sound changed too
  const auto userFiles = Snapshot();

  const RunOutcome run = Run();
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(ActionOf(run.plan, "A/1.mp3").kind, Kind::LeftAlone);
  EXPECT_EQ(ActionOf(run.plan, "A/1.mp3").reason, Reason::ChangedByUser);
  EXPECT_EQ(ActionOf(run.plan, "A/3.mp3").kind, Kind::LeftAlone);
  EXPECT_EQ(ActionOf(run.plan, "A/3.mp3").reason, Reason::NotMadeHere);
  // An action for a file without a source has an empty source path, so the empty string finds it.
  const MirrorAction stranger = ActionOf(run.plan, "");
  EXPECT_EQ(stranger.kind, Kind::LeftAlone);
  EXPECT_EQ(stranger.output, "A/notes.txt");
  EXPECT_EQ(run.plan.Count(Kind::LeftAlone), 3);
  EXPECT_EQ(run.encoded, 0);
  EXPECT_EQ(Snapshot(), userFiles);

  // With its source gone and prune on, A/1.mp3 would normally be removed; the user's edit
  // outweighs that.
  fs::remove(Lib("A/1.mp3"));
  RunSetup prune;
  prune.options.prune = true;
  const RunOutcome pruned = Run(prune);
  EXPECT_EQ(ActionOf(pruned.plan, "A/1.mp3").kind, Kind::LeftAlone);
  EXPECT_EQ(pruned.plan.Count(Kind::Remove), 0);
  EXPECT_EQ(Snapshot(), userFiles);
}

TEST_F(MirrorTest, SameFormatSourcesAreCopiedAndTagged) {
  AddSource("1.mp3", "a.mp3", "Kopie");
  AddSource("2.flac", "a.flac");
  RunSetup copy;
  // Sources with this extension are copied instead of encoded, so only 2.flac counts as encoded
  // below.
  copy.options.copyExtensions = {".mp3"};
  const RunOutcome run = Run(copy);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(ActionOf(run.plan, "1.mp3").kind, Kind::Copy);
  EXPECT_EQ(ActionOf(run.plan, "2.flac").kind, Kind::Convert);
  EXPECT_EQ(run.encoded, 1);
  EXPECT_EQ(HashAudioPackets(Mir("1.mp3")).hash, HashAudioPackets(Lib("1.mp3")).hash);
  EXPECT_EQ(TitleOf(Mir("1.mp3")), "Kopie");

  SetTitle(Lib("1.mp3"), "Neu");
  const RunOutcome retagged = Run(copy);
  // A copied file is copied afresh when its tags change, where a converted one would be retagged.
  EXPECT_EQ(ActionOf(retagged.plan, "1.mp3").kind, Kind::Copy);
  EXPECT_EQ(ActionOf(retagged.plan, "1.mp3").reason, Reason::TagsChanged);
  EXPECT_EQ(TitleOf(Mir("1.mp3")), "Neu");

  // Encoded now instead of copied: other settings.
  const RunOutcome encoded = Run();
  EXPECT_EQ(ActionOf(encoded.plan, "1.mp3").kind, Kind::Reconvert);
  EXPECT_EQ(ActionOf(encoded.plan, "1.mp3").reason, Reason::SettingsChanged);
}

TEST_F(MirrorTest, FolderPicturesFollowTheirFolders) {
  AddSource("A/1.mp3");
  AddFile("A/cover.jpg", "cover");
  AddFile("A/Folder.PNG", "folder");
  // The name decides here: booklet.jpg is left out although its folder has sound, while Folder.PNG
  // is taken despite its capitals and keeps them.
  AddFile("A/booklet.jpg", "no folder picture");
  AddFile("Scans/front.jpg", "no sound here");
  const RunOutcome first = Run();
  ASSERT_EQ(first.error, "");
  EXPECT_EQ(first.plan.Count(Kind::Copy), 2);
  EXPECT_EQ(sonvia::test::ReadText(Mir("A/cover.jpg")), "cover");
  EXPECT_TRUE(fs::exists(Mir("A/Folder.PNG")));
  EXPECT_FALSE(fs::exists(Mir("A/booklet.jpg")));
  EXPECT_FALSE(fs::exists(Mir("Scans")));

  AddFile("A/cover.jpg", "new cover");
  const RunOutcome changed = Run();
  EXPECT_EQ(ActionOf(changed.plan, "A/cover.jpg").reason, Reason::PictureChanged);
  EXPECT_EQ(sonvia::test::ReadText(Mir("A/cover.jpg")), "new cover");

  RunSetup none;
  // Switching pictures off makes both copies removable although their sources are still in the
  // library.
  none.options.folderPictures = false;
  none.options.prune = true;
  EXPECT_EQ(Run(none).plan.Count(Kind::Remove), 2);
  EXPECT_FALSE(fs::exists(Mir("A/cover.jpg")));
  EXPECT_TRUE(fs::exists(Mir("A/1.mp3")));
}

TEST_F(MirrorTest, AnUnnamedSourceFailsAlone) {
  AddSource("1.mp3");
  AddSource("2.mp3");
  auto check = CheckMirrorFolders(library_, mirror_);
  ASSERT_TRUE(check.folders);
  // The plan input gets only a raw pointer to the records, so opened has to live until PlanMirror
  // returns.
  auto opened = MirrorRecords::Open(check.folders->mirror, {});
  ASSERT_TRUE(opened.records);
  MirrorPlanInput input{*check.folders, opened.records.get(), "f", {}, {}};
  // The first source gets an error text instead of a path, the second a path inside the library.
  // Both must become failed actions of their own rather than end the planning.
  input.namer = [&](const std::string& source) -> ExpectedOutput {
    if (source.ends_with("1.mp3")) return {"", "Kein Name."};
    if (source.ends_with("2.mp3")) return {library_ + "/2.mp3", ""};
    return {};
  };
  const MirrorPlan plan = PlanMirror(input);
  EXPECT_EQ(ActionOf(plan, "1.mp3").kind, Kind::Failed);
  EXPECT_EQ(ActionOf(plan, "1.mp3").error, "Kein Name.");
  EXPECT_EQ(ActionOf(plan, "2.mp3").kind, Kind::Failed) << "outside the mirror";
}

TEST_F(MirrorTest, TwoSourcesOfOneNameGetTwoOutputs) {
  AddSource("A/song.mp3");
  AddSource("A/song.flac", "a.flac");
  const RunOutcome run = Run();
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(fs::exists(Mir("A/song.mp3")));
  EXPECT_TRUE(fs::exists(Mir("A/song (2).mp3")));
  // Both are skipped, so the number given to the second output holds from run to run.
  EXPECT_EQ(Run().plan.Count(Kind::Skip), 2);
}

}  // namespace
}  // namespace sonvia::convert::test
