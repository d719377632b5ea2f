// The command line: what each option changes in the run's settings, and what it refuses.
#include "CliOptions.h"

#include <gtest/gtest.h>

#include <functional>

#include "BitrateTables.h"
#include "Naming.h"
#include "RunSettings.h"

namespace sonvia::cli {
namespace {

using convert::OutputFormat;

// The settings of a first start (no settings file), with the options applied.
RunSettings SettingsFor(const std::vector<std::string>& args) {
  // A parse error is reported here with its text, at the place where the options were read. The
  // settings file does not exist, so everything not given as an option has its default value.
  const CliOptions options = ParseCliOptions(args);
  EXPECT_EQ(options.action, CliOptions::Action::Run) << options.error;
  return MakeRunSettings(options, ReadSettingValues(IniFile("/nonexistent/settings.ini")));
}

struct OptionCase {
  // Without an input file; the test adds one, since a command line without files is refused.
  std::vector<std::string> args;
  std::function<bool(const RunSettings&)> holds;  // and does not without the option
};

TEST(CliOptionsTest, EveryOptionChangesWhatItSays) {
  // The predicates look at the stored values. For MP3, OGG, WMA, AAC and MP2 a bitrate is stored
  // as its position in a list: -b 192 gives 14, and -b 130 gives 11, the place of 128. Opus stores
  // the kbit/s themselves, held to its range, so 300 becomes 256. Giving -b or -q also selects the
  // mode, whose number differs between formats. A tag is split at its first "=", so the title
  // keeps the second one; "TRACK=" sets an empty value, which is not the same as a field left
  // unset.
  const std::vector<OptionCase> cases = {
      {{"-f", "ogg"}, [](auto& r) { return r.format == OutputFormat::Ogg; }},
      {{"--format=MP2"}, [](auto& r) { return r.format == OutputFormat::Mp2; }},
      {{"-o", "/x/y"}, [](auto& r) { return r.outDir == "/x/y"; }},
      {{"--beside-source"}, [](auto& r) { return r.outDir == kSourceFolderToken; }},
      {{"--mask", "[Album]"},
       [](auto& r) { return r.naming.byMask && r.naming.mask == "[Album]"; }},
      {{"--keep-names"}, [](auto& r) { return !r.naming.byMask; }},
      {{"-b", "192"},
       [](auto& r) { return r.encoder.rgMP3Mode == 0 && r.encoder.cbMP3Bitrate == 14; }},
      {{"-q", "3"}, [](auto& r) { return r.encoder.rgMP3Mode == 2 && r.encoder.JvxSlider1 == 3; }},
      {{"-f", "ogg", "-b", "130"},
       [](auto& r) { return r.encoder.rgOGGMode == 2 && r.encoder.cbOGGConstantBitrate == 11; }},
      {{"-f", "ogg", "-q", "55"},
       [](auto& r) { return r.encoder.rgOGGMode == 0 && r.encoder.JvxSlider2 == 55; }},
      {{"-f", "wma", "-b", "64"},
       [](auto& r) { return r.encoder.rgWMAMode == 0 && r.encoder.cbWMAConstantBitrate == 7; }},
      {{"-f", "wma", "-q", "75"},
       [](auto& r) { return r.encoder.rgWMAMode == 1 && r.encoder.JvxSlider3 == 75; }},
      {{"-f", "aac", "-b", "128"},
       [](auto& r) { return r.encoder.rgAACMode == 1 && r.encoder.cbAACAverageBitrate == 11; }},
      {{"-f", "aac", "-q", "150"},
       [](auto& r) { return r.encoder.rgAACMode == 0 && r.encoder.JvxSlider4 == 150; }},
      {{"-f", "mp2", "-b", "384"},
       [](auto& r) { return r.encoder.rgMP2Mode == 0 && r.encoder.cbMP2ConstantBitrate == 13; }},
      {{"-f", "mp2", "-q", "60"},
       [](auto& r) { return r.encoder.rgMP2Mode == 1 && r.encoder.JvxSlider5 == 60; }},
      {{"--aac-container", "m4b"}, [](auto& r) { return r.encoder.cbAACOutFormat == 3; }},
      {{"-f", "flac"}, [](auto& r) { return r.format == OutputFormat::Flac; }},
      {{"-f", "OPUS"}, [](auto& r) { return r.format == OutputFormat::Opus; }},
      {{"-f", "alac"}, [](auto& r) { return r.format == OutputFormat::Alac; }},
      {{"--flac-level", "8"}, [](auto& r) { return r.encoder.cbFLACLevel == 8; }},
      {{"--opus-bitrate", "96"}, [](auto& r) { return r.encoder.seOpusBitrate == 96; }},
      {{"--opus-mode", "CVBR"}, [](auto& r) { return r.encoder.rgOpusMode == 1; }},
      // Opus keeps its mode and takes the kbit/s as they are, within its range.
      {{"-f", "opus", "--opus-mode", "cbr", "-b", "300"},
       [](auto& r) { return r.encoder.rgOpusMode == 2 && r.encoder.seOpusBitrate == 256; }},
      {{"-f", "opus", "-b", "100"},
       [](auto& r) { return r.encoder.rgOpusMode == 0 && r.encoder.seOpusBitrate == 100; }},
      {{"-j", "37"}, [](auto& r) { return r.jobs == 37; }},
      {{"-j41"}, [](auto& r) { return r.jobs == 41; }},
      {{"--delete-source"}, [](auto& r) { return r.deleteSource; }},
      {{"--skip-existing"}, [](auto& r) { return r.existing == convert::ExistingOutputs::Skip; }},
      {{"--existing", "number"},
       [](auto& r) { return r.existing == convert::ExistingOutputs::Number; }},
      {{"--existing=fail"}, [](auto& r) { return r.existing == convert::ExistingOutputs::Fail; }},
      {{"--keep-tree"}, [](auto& r) { return r.keepTree; }},
      {{"--no-carry-over"}, [](auto& r) { return !r.carryOverTags; }},
      {{"--tag", "title=Ä=B", "--tag", "TRACK="},
       [](auto& r) { return r.tags[1] == "Ä=B" && r.tags[5] == "" && !r.tags[0]; }},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::vector<std::string> args = c.args;
    args.push_back("song.flac");
    EXPECT_TRUE(c.holds(SettingsFor(args)));
    // The same check must fail for a plain run. A case whose expected value happens to be the
    // default would prove nothing and fails here.
    EXPECT_FALSE(c.holds(SettingsFor({"song.flac"})));
  }
}

TEST(CliOptionsTest, OutputFlagsAndInputsInAnyOrder) {
  // Options may stand between inputs. After "--" everything is an input, even "--quiet" and "-x",
  // and the empty argument is dropped.
  const CliOptions o =
      ParseCliOptions({"a.flac", "--dry-run", "--json", "b", "--", "--quiet", "-x", "", "c"});
  ASSERT_EQ(o.action, CliOptions::Action::Run) << o.error;
  EXPECT_TRUE(o.dryRun);
  EXPECT_TRUE(o.json);
  EXPECT_FALSE(o.quiet);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.flac", "b", "--quiet", "-x", "c"}));
  EXPECT_TRUE(ParseCliOptions({"--quiet", "x"}).quiet);
  EXPECT_EQ(ParseCliOptions({"--from-list", "-"}).fromList, "-");
  EXPECT_EQ(ParseCliOptions({"--settings=/e/s.ini", "x"}).settingsFile, "/e/s.ini");
  // An explicit 0 is accepted and kept as a given value.
  EXPECT_EQ(ParseCliOptions({"-j", "0", "x"}).jobs, 0);
  EXPECT_TRUE(ParseCliOptions({"-0", "--from-list", "-"}).nullSeparated);
  EXPECT_FALSE(ParseCliOptions({"--from-list", "-"}).nullSeparated);
}

TEST(CliOptionsTest, LongOptionsMayBeShortenedWhileOnlyOneBeginsSo) {
  // A shortened name works with its value in the next argument or after "=".
  EXPECT_EQ(ParseCliOptions({"--forma", "ogg", "x"}).format, OutputFormat::Ogg);
  EXPECT_EQ(ParseCliOptions({"--form=mp2", "x"}).format, OutputFormat::Mp2);
  EXPECT_TRUE(ParseCliOptions({"--keep-n", "x"}).keepNames);
  // Compared with false and not just negated: keepTree also has a state for "not given", which
  // must stay distinct from a refusal.
  EXPECT_EQ(ParseCliOptions({"--no-k", "x"}).keepTree, false);
  // Two shortened options in a row; the lone "-" is taken as the value of --from-list and not as
  // an option.
  EXPECT_EQ(ParseCliOptions({"--nu", "--from", "-"}).fromList, "-");
  EXPECT_EQ(ParseCliOptions({"--vers"}).action, CliOptions::Action::ShowVersion);
}

TEST(CliOptionsTest, SwitchesOverrideTheSettingsEitherWay) {
  SettingValues values = ReadSettingValues(IniFile("/nonexistent/settings.ini"));
  // A setting that is on holds without a switch, and the opposite switch turns it off. The values
  // set here stay in place for the checks further down.
  values.SetNumber("cbDeleteAfterConverting", 1);
  EXPECT_TRUE(MakeRunSettings(ParseCliOptions({"x"}), values).deleteSource);
  EXPECT_FALSE(MakeRunSettings(ParseCliOptions({"--keep-source", "x"}), values).deleteSource);
  values.SetNumber("cbKeepFolderTree", 1);
  // The other way round: the setting is off and the switch turns it on.
  values.SetNumber("cbCarryOverTags", 0);
  EXPECT_TRUE(MakeRunSettings(ParseCliOptions({"x"}), values).keepTree);
  EXPECT_FALSE(MakeRunSettings(ParseCliOptions({"--no-keep-tree", "x"}), values).keepTree);
  EXPECT_FALSE(MakeRunSettings(ParseCliOptions({"x"}), values).carryOverTags);
  EXPECT_TRUE(MakeRunSettings(ParseCliOptions({"--carry-over", "x"}), values).carryOverTags);
  EXPECT_FALSE(MakeRunSettings(ParseCliOptions({"--carry-over", "--no-carry-over", "x"}), values)
                   .carryOverTags);  // the last one counts
  // The same rule for a number: 5 from the settings, until -j says 7.
  values.SetNumber("seParallelJobs", 5);
  EXPECT_EQ(MakeRunSettings(ParseCliOptions({"x"}), values).jobs, 5);
  EXPECT_EQ(MakeRunSettings(ParseCliOptions({"-j", "7", "x"}), values).jobs, 7);
}

TEST(CliOptionsTest, HelpAndVersionWinOverEverythingAfterThem) {
  // Parsing stops at --help, so the unknown option behind it is never reported. Neither help nor
  // version needs an input file.
  EXPECT_EQ(ParseCliOptions({"--help", "--falsch"}).action, CliOptions::Action::ShowHelp);
  EXPECT_EQ(ParseCliOptions({"-h"}).action, CliOptions::Action::ShowHelp);
  EXPECT_EQ(ParseCliOptions({"--version"}).action, CliOptions::Action::ShowVersion);
}

TEST(CliOptionsTest, UsageErrorsSayWhatIsWrong) {
  // Arguments and a part of the message they must give. Some limits depend on the format: a
  // quality of 10 is too high for the default format, while 9 is too low for AAC. "12k" is refused
  // as a whole and not read as 12. "--keep" fits three options, so it is refused with all of them
  // named, whereas "--formt" begins none and gets the nearest name as a hint.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "Keine Dateien"},
      {{"--falsch", "x"}, "Unbekannte Option: --falsch"},
      {{"--formt", "mp3", "x"}, "Unbekannte Option: --formt (meinten Sie --format?)"},
      {{"--keep", "x"},
       "Mehrdeutige Option: --keep (--keep-names, --keep-source oder --keep-tree)"},
      {{"-0", "x"}, "--null gilt für die Liste von --from-list."},
      {{"-z", "x"}, "Unbekannte Option: -z"},
      {{"x", "-f"}, "--format braucht einen Wert"},
      {{"--keep-tree=1", "x"}, "--keep-tree nimmt keinen Wert"},
      {{"-f", "flac2", "x"}, "nicht \"flac2\""},
      {{"--flac-level", "9", "x"}, "--flac-level erwartet eine ganze Zahl von 0 bis 8"},
      {{"--opus-bitrate", "5", "x"}, "--opus-bitrate erwartet eine ganze Zahl von 6 bis 256"},
      {{"--opus-mode", "abr", "x"}, "--opus-mode kennt vbr, cvbr und cbr"},
      {{"-f", "flac", "-b", "128", "x"}, "FLAC hat keine Bitrate"},
      {{"-f", "alac", "-q", "1", "x"}, "ALAC hat keine Qualitätsstufe"},
      {{"-f", "opus", "-q", "1", "x"}, "OPUS hat keine Qualitätsstufe"},
      {{"-j", "65", "x"}, "--jobs erwartet eine ganze Zahl von 0 bis 64"},
      {{"-b", "12k", "x"}, "--bitrate erwartet"},
      {{"--aac-container", "mp3", "x"}, "--aac-container kennt"},
      {{"--tag", "composer=X", "x"}, "--tag erwartet FELD=WERT"},
      {{"--tag", "title", "x"}, "--tag erwartet FELD=WERT"},
      {{"-o", "a", "--beside-source", "x"}, "schließen sich aus"},
      {{"--mask", "m", "--keep-names", "x"}, "schließen sich aus"},
      {{"--quiet", "--json", "x"}, "schließen sich aus"},
      {{"-b", "128", "-q", "4", "x"}, "schließen sich aus"},
      {{"--mask", "../[Titel]", "x"}, "--mask darf kein \"/\""},
      {{"-o", "", "x"}, "--output braucht einen Ordner"},
      {{"-f", "wav", "-b", "128", "x"}, "WAV hat keine Bitrate"},
      {{"-f", "wav", "-q", "1", "x"}, "WAV hat keine Qualitätsstufe"},
      {{"-q", "10", "x"}, "von 0 bis 9"},
      {{"-f", "aac", "-q", "9", "x"}, "von 10 bis 500"},
  };
  for (const auto& [args, text] : cases) {
    const CliOptions o = ParseCliOptions(args);
    // A refused command line is a result with the action Fail and a text, so each case can be
    // checked without starting a process.
    EXPECT_EQ(o.action, CliOptions::Action::Fail) << text;
    EXPECT_NE(o.error.find(text), std::string::npos) << o.error;
  }
  // Compared in full, as the search above would also accept a hint after the name: nothing comes
  // close to "--falsch", so none may be added.
  EXPECT_EQ(ParseCliOptions({"--falsch", "x"}).error, "Unbekannte Option: --falsch");
}

TEST(CliOptionsTest, BitrateTakesTheNearestListItemAndTheHigherOfTwo) {
  // Below the lowest entry the first one is taken, and above the highest, as with 10000, the last.
  EXPECT_EQ(NearestBitrateIndex(kGeneralBitrates, 1), 0);
  EXPECT_EQ(NearestBitrateIndex(kGeneralBitrates, 130), 11);    // 128
  // 136 is 8 away from both neighbours, so this is the tie, and the higher one wins.
  EXPECT_EQ(NearestBitrateIndex(kGeneralBitrates, 136), 12);    // 128 and 144: 144
  EXPECT_EQ(NearestBitrateIndex(kGeneralBitrates, 10000), 17);  // 320
  // Positions belong to their own list: 192 is 9 here, but 14 for an MP3 bitrate in the cases
  // above.
  EXPECT_EQ(NearestBitrateIndex(kMp2Bitrates, 200), 9);         // 192
}

}  // namespace
}  // namespace sonvia::cli
