/*
 * Moves settings between a file in a temporary directory and a real TForm2, and checks both ends.
 * Loading tests write a file, load it and look at the controls; several saving tests compare the
 * whole text, so the order of sections and keys counts as well. Controls are found by the
 * setting's key, which is also their object name. A missing key, a malformed number and a number
 * out of range lead to different results, and the tests keep these apart. A load must also bring
 * value labels and enabled groups up to date, so those are checked too.
 */
#include "SettingsIO.h"

#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "FormatSettings.h"
#include "SettingsTable.h"
#include "TForm2.h"
#include "TempDir.h"

namespace sonvia {
namespace {

// Every control, by its kind, as text: what a save would store.
QString ValueOf(TForm2& dialog, const Setting& s) {
  // The key is passed with its length, since a string_view need not end in a NUL.
  QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(s.key.data(), s.key.size()));
  // Gives a marker text instead of failing, so the comparison in the caller reports it next to the
  // key.
  if (!w) return QStringLiteral("<missing>");
  // One cast serves check boxes and radio buttons, whose state becomes "0" or "1".
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return QString::number(b->isChecked());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* g = qobject_cast<RadioGroup*>(w)) return QString::number(g->itemIndex());
  if (auto* c = qobject_cast<QComboBox*>(w)) return QString::number(c->currentIndex());
  if (auto* sl = qobject_cast<QSlider*>(w)) return QString::number(sl->value());
  if (auto* sp = qobject_cast<QSpinBox*>(w)) return QString::number(sp->value());
  return QStringLiteral("<unknown kind>");
}

// The design's settings and those of the formats added after them.
const std::span<const Setting> kNumberTables[] = {kSettings, kFormatSettings};

// GoogleTest builds a new fixture for each test, so each starts with an empty directory and a
// dialog that has not been loaded yet. A test that wants the defaults must call LoadSettings
// itself.
class SettingsIOTest : public ::testing::Test {
 protected:
  // Can be called repeatedly in one test: the file is replaced, but the dialog keeps its state, so
  // a later load also has to overcome what the earlier one left.
  void LoadText(const std::string& text) {
    WriteText(path_, text);
    LoadSettings(dialog_, path_);
  }
  TempDir dir_;
  std::string path_ = dir_.File("settings.ini");
  TForm2 dialog_;
};

// What a first start shows: the values the dialog marks as its standard.
const std::map<std::string_view, const char*> kFirstStart = {
    {"cbDeleteAfterConverting", "0"},
    {"cbPromptOnReplace", "0"},
    {"DefaultInDir", ""},
    {"rbNamingNoChange", "0"},
    {"rbNamingMask", "1"},
    {"NamingMask", "[Interpret] - [Titel]"},
    {"cbWarnIfLessInfo", "1"},
    {"cbMP3Channels", "1"},
    {"cbMP3Frequency", "7"},
    {"cbMP3Bitrate", "11"},
    {"cbMP3Quality", "5"},
    {"rgMP3Mode", "0"},
    {"JvxSlider1", "4"},
    {"cbMP3MaxVBRBitrate", "17"},
    {"seMP3AverageBitrate", "128"},
    {"rgOGGMode", "0"},
    {"cbOGGFrequency", "7"},
    {"cbOGGChannels", "1"},
    {"JvxSlider2", "40"},
    {"cbOGGMinBitrate", "7"},
    {"cbOGGMaxBitrate", "17"},
    {"cbOGGConstantBitrate", "11"},
    {"rgWMAMode", "0"},
    {"cbWMAChannels", "1"},
    {"cbWMAFrequency", "7"},
    {"JvxSlider3", "75"},
    {"cbWMAConstantBitrate", "11"},
    {"rgAACMode", "0"},
    {"cbAACOutFormat", "2"},
    {"cbAACFrequency", "7"},
    {"JvxSlider4", "100"},
    {"cbAACAverageBitrate", "11"},
    {"rgMP2Mode", "0"},
    {"cbMP2Channels", "1"},
    {"cbMP2Frequency", "7"},
    {"JvxSlider5", "50"},
    {"cbMP2ConstantBitrate", "9"},
};

TEST_F(SettingsIOTest, NoFileGivesTheMarkedDefaults) {
  // Nothing has been written to path_, so every setting takes the value for a missing key.
  LoadSettings(dialog_, path_);
  for (const Setting& s : kSettings) {
    // Its default is the user's home folder, which differs from machine to machine and is checked
    // after the loop.
    if (s.key == "DefaultOutDir") continue;
    // A setting without an entry in kFirstStart stops the test with its key named; at() on the
    // next line would only throw.
    ASSERT_EQ(kFirstStart.count(s.key), 1u) << s.key;
    EXPECT_EQ(ValueOf(dialog_, s), QString::fromUtf8(kFirstStart.at(s.key))) << s.key;
  }
  EXPECT_EQ(dialog_.DefaultOutDir->text(), QDir::homePath());
  // The marked items and the value labels, as the user sees them.
  const std::pair<QWidget*, const char*> shown[] = {
      {dialog_.cbMP3Bitrate, "128 Kbit/s (Standard)"},
      {dialog_.cbMP3Channels, "Stereo (zwei - Standard)"},
      {dialog_.cbMP3Quality, "5 (Standard)"},
      {dialog_.cbMP3Frequency, "44100 Hz (Standard)"},
      {dialog_.cbMP2ConstantBitrate, "192 Kbit/s (Standard)"},
      {dialog_.cbAACOutFormat, ".m4a"},
      {dialog_.cbOGGMinBitrate, "64 Kbit/s"},
      {dialog_.cbMP3MaxVBRBitrate, "320 Kbit/s"},
      {dialog_.Label6, "4"},
      {dialog_.Label15, "40 %"},
      {dialog_.Label27, "75 %"},
      {dialog_.Label30, "100"},
      {dialog_.Label42, "50 %"},
  };
  for (const auto& [control, text] : shown) {
    // The table mixes lists and labels. Whatever is not a list is taken as a QLabel without a
    // further check, so no other kind of control may be added to it.
    const auto* list = qobject_cast<QComboBox*>(control);
    const QString actual = list ? list->currentText() : static_cast<QLabel*>(control)->text();
    EXPECT_EQ(actual, QString::fromUtf8(text)) << control->objectName().toStdString();
  }
  // Every mode stands at its first item, with its controls enabled.
  EXPECT_TRUE(dialog_.cbMP3Bitrate->isEnabled());
  // This group belongs to the third MP3 mode, index 2. At index 0 the bitrate list is in use and
  // the group stays disabled.
  EXPECT_FALSE(dialog_.GroupBox1->isEnabled());
  EXPECT_TRUE(dialog_.GroupBox3->isEnabled());
  EXPECT_TRUE(dialog_.GroupBox6->isEnabled());
  EXPECT_TRUE(dialog_.GroupBox8->isEnabled());
  EXPECT_TRUE(dialog_.GroupBox10->isEnabled());
  EXPECT_TRUE(dialog_.GroupBox7->isEnabled());
  // Loading the defaults must not create the settings file.
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// A file that holds every key with the first items and minimums: what an older first start
// saved. Each value stays exactly as stored, and saving writes the same text back.
std::string EveryKeyAtItsFirstItem() {
  // Not every control starts at zero: the minimums are 4 for seMP3AverageBitrate, 10 for
  // JvxSlider4, 1 for JvxSlider5 and 6 for seOpusBitrate. The five newer keys of [Allgemein] are
  // absent, and the test that saves this text back inserts them into its expected result.
  return "[Allgemein]\n"
         "cbDeleteAfterConverting=0\n"
         "cbPromptOnReplace=0\n"
         "DefaultOutDir=/srv/out\n"
         "DefaultInDir=\n"
         "rbNamingNoChange=0\n"
         "rbNamingMask=1\n"
         "NamingMask=[Interpret] - [Titel]\n"
         "cbWarnIfLessInfo=1\n"
         "[MP3-Format]\n"
         "cbMP3Channels=0\ncbMP3Frequency=0\ncbMP3Bitrate=0\ncbMP3Quality=0\nrgMP3Mode=0\n"
         "JvxSlider1=0\ncbMP3MaxVBRBitrate=0\nseMP3AverageBitrate=4\n"
         "[OGG-Vorbis-Format]\n"
         "rgOGGMode=0\ncbOGGFrequency=0\ncbOGGChannels=0\nJvxSlider2=0\ncbOGGMinBitrate=0\n"
         "cbOGGMaxBitrate=0\ncbOGGConstantBitrate=0\n"
         "[WMA-Format]\n"
         "rgWMAMode=0\ncbWMAChannels=0\ncbWMAFrequency=0\nJvxSlider3=0\ncbWMAConstantBitrate=0\n"
         "[AAC-Format]\n"
         "rgAACMode=0\ncbAACOutFormat=0\ncbAACFrequency=0\nJvxSlider4=10\ncbAACAverageBitrate=0\n"
         "[MP2-Format]\n"
         "rgMP2Mode=0\ncbMP2Channels=0\ncbMP2Frequency=0\nJvxSlider5=1\ncbMP2ConstantBitrate=0\n"
         "[FLAC-Format]\ncbFLACLevel=0\n"
         "[Opus-Format]\nseOpusBitrate=6\nrgOpusMode=0\n";
}

TEST_F(SettingsIOTest, AFileWithEveryKeyReadsAsStored) {
  LoadText(EveryKeyAtItsFirstItem());
  // Covers each list in the dialog, including cbReplayGain, which has no key in this text and
  // passes because its standard is the first item.
  for (QComboBox* list : dialog_.findChildren<QComboBox*>()) {
    EXPECT_EQ(list->currentIndex(), 0) << list->objectName().toStdString();
  }
  // Compared with the slider's own minimum, since the stored numbers differ: 10 for JvxSlider4, 1
  // for JvxSlider5.
  for (QSlider* slider : dialog_.findChildren<QSlider*>()) {
    EXPECT_EQ(slider->value(), slider->minimum()) << slider->objectName().toStdString();
  }
  EXPECT_EQ(dialog_.seMP3AverageBitrate->value(), 4);
  EXPECT_EQ(dialog_.seOpusBitrate->value(), 6);
  EXPECT_EQ(dialog_.DefaultOutDir->text(), QStringLiteral("/srv/out"));
  ASSERT_EQ(SaveSettings(dialog_, path_), std::nullopt);
  // Saved back as it was, with the newer settings added at the end of their section.
  std::string expected = EveryKeyAtItsFirstItem();
  // The end of [Allgemein] is the place just before the next heading. The added values are
  // standards, as the loaded file had no such keys; cbCarryOverTags is the one that starts as 1.
  expected.insert(expected.find("[MP3-Format]"),
                  "seParallelJobs=0\ncbCarryOverTags=1\ncbKeepFolderTree=0\ncbOnlyNewAndChanged="
                  "0\ncbReplayGain=0\n");
  EXPECT_EQ(ReadText(path_), expected);
}

// A stored value that is no number, or an empty one, gives what it gave before: the first item
// or the minimum, never the standard a missing key takes.
TEST_F(SettingsIOTest, MalformedValuesGiveTheFirstItemOrMinimum) {
  // A word, an empty value, a hex prefix without digits, and digits followed by letters. For
  // cbMP3Bitrate each must give item 0, while a missing key would give item 11.
  for (const char* stored : {"abc", "", "0x", "12abc"}) {
    SCOPED_TRACE(stored);
    std::string text;
    std::string_view section;
    // Builds a file with the same bad value under every integer key of both tables.
    for (const auto& table : kNumberTables) {
      for (const Setting& s : table) {
        // Booleans and texts are left out: a malformed boolean takes its default, and any text is
        // a valid text.
        if (s.kind != SettingKind::Integer) continue;
        // Starts a heading whenever the section changes, and the assignment inside the call
        // remembers it for the next key. The view starts empty, so the first key gets a heading
        // too.
        if (s.section != section) text += "[" + std::string(section = s.section) + "]\n";
        text += std::string(s.key) + "=" + stored + "\n";
      }
    }
    LoadText(text);
    for (QComboBox* list : dialog_.findChildren<QComboBox*>()) {
      EXPECT_EQ(list->currentIndex(), 0) << list->objectName().toStdString();
    }
    // A malformed mode selects the first item; -1, no selection, is kept for negative numbers.
    for (RadioGroup* group : dialog_.findChildren<RadioGroup*>()) {
      EXPECT_EQ(group->itemIndex(), 0) << group->objectName().toStdString();
    }
    for (QSlider* slider : dialog_.findChildren<QSlider*>()) {
      EXPECT_EQ(slider->value(), slider->minimum()) << slider->objectName().toStdString();
    }
    EXPECT_EQ(dialog_.seMP3AverageBitrate->value(), 4);
    EXPECT_EQ(dialog_.seOpusBitrate->value(), 6);
  }
}

TEST_F(SettingsIOTest, MarkedDefaultsSaveAsTheSixSectionsInOrderThenTheNewFormats) {
  LoadSettings(dialog_, path_);
  // The file does not exist yet, so the order of the text comes from the save alone and not from
  // lines already there.
  ASSERT_EQ(SaveSettings(dialog_, path_), std::nullopt);
  // The home folder is put in at run time. The numbers are list positions or plain values
  // depending on the control: cbMP3Bitrate=11 is the item of 128 Kbit/s, while
  // seMP3AverageBitrate=128 is the rate itself.
  const std::string expected =
      "[Allgemein]\n"
      "cbDeleteAfterConverting=0\n"
      "cbPromptOnReplace=0\n"
      "DefaultOutDir=" +
      QDir::homePath().toStdString() +
      "\n"
      "DefaultInDir=\n"
      "rbNamingNoChange=0\n"
      "rbNamingMask=1\n"
      "NamingMask=[Interpret] - [Titel]\n"
      "cbWarnIfLessInfo=1\n"
      // added after the original keys of their section:
      "seParallelJobs=0\ncbCarryOverTags=1\ncbKeepFolderTree=0\ncbOnlyNewAndChanged="
      "0\ncbReplayGain=0\n"
      "[MP3-Format]\n"
      "cbMP3Channels=1\ncbMP3Frequency=7\ncbMP3Bitrate=11\ncbMP3Quality=5\nrgMP3Mode=0\n"
      "JvxSlider1=4\ncbMP3MaxVBRBitrate=17\nseMP3AverageBitrate=128\n"
      "[OGG-Vorbis-Format]\n"
      "rgOGGMode=0\ncbOGGFrequency=7\ncbOGGChannels=1\nJvxSlider2=40\ncbOGGMinBitrate=7\n"
      "cbOGGMaxBitrate=17\ncbOGGConstantBitrate=11\n"
      "[WMA-Format]\n"
      "rgWMAMode=0\ncbWMAChannels=1\ncbWMAFrequency=7\nJvxSlider3=75\ncbWMAConstantBitrate=11\n"
      "[AAC-Format]\n"
      "rgAACMode=0\ncbAACOutFormat=2\ncbAACFrequency=7\nJvxSlider4=100\ncbAACAverageBitrate=11\n"
      "[MP2-Format]\n"
      "rgMP2Mode=0\ncbMP2Channels=1\ncbMP2Frequency=7\nJvxSlider5=50\ncbMP2ConstantBitrate=9\n"
      // the formats added after the six, in sections of their own:
      "[FLAC-Format]\ncbFLACLevel=5\n"
      "[Opus-Format]\nseOpusBitrate=128\nrgOpusMode=0\n";
  // Comparing the full text also catches a key that is lost, doubled, moved or put under another
  // section.
  EXPECT_EQ(ReadText(path_), expected);
}

// A file and what the dialog must show after loading it. The name becomes the test's suffix and
// has to be unique within the suite.
struct StoredCase {
  const char* name;
  std::string file;
  // Each case brings its own expectations, because what has to be looked at differs: an index, a
  // label, an enabled group.
  std::function<void(TForm2&)> check;
};
// Prints the name alone, as the function has no readable form and the file text would fill several
// lines.
void PrintTo(const StoredCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes dialog_ and LoadText from the fixture and adds the parameter, without bringing in Test
// twice.
class StoredValueTest : public SettingsIOTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValueTest, LandsInItsControl) {
  // The file goes into a dialog that has loaded nothing before, so the case's check sees the
  // effect of this one load.
  LoadText(GetParam().file);
  GetParam().check(dialog_);
}

// Numbers out of range are treated by kind. Sliders and spin boxes take the nearest end, and radio
// groups clamp to between -1 and the last item. Lists do not clamp: an index below zero or past
// the end leaves no selection, so cbWMAChannels=5 gives -1 and not the last item.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValueTest,
    ::testing::Values(
        StoredCase{"HexSelectsItem", "[MP3-Format]\ncbMP3Bitrate=0x0B\n",
                   [](TForm2& d) { EXPECT_EQ(d.cbMP3Bitrate->currentIndex(), 11); }},
        StoredCase{"DollarHex", "[OGG-Vorbis-Format]\nJvxSlider2=$1F\n",
                   [](TForm2& d) {
                     // $1F is hexadecimal: 1 * 16 + 15 = 31.
                     EXPECT_EQ(d.JvxSlider2->value(), 31);
                     // The label has to follow the loaded value, not just the user's dragging.
                     EXPECT_EQ(d.Label15->text(), QStringLiteral("31 %"));
                   }},
        StoredCase{"NoNumberGivesDefault", "[MP3-Format]\ncbMP3Bitrate=abc\n",
                   [](TForm2& d) { EXPECT_EQ(d.cbMP3Bitrate->currentIndex(), 0); }},
        StoredCase{"RadioGroupClampedToLastItem", "[MP3-Format]\nrgMP3Mode=7\n",
                   [](TForm2& d) {
                     // The group has three items, so 7 is clamped to index 2. The two checks after
                     // this one show that the mode rule was applied to the clamped index and not
                     // to the stored number.
                     EXPECT_EQ(d.rgMP3Mode->itemIndex(), 2);
                     EXPECT_TRUE(d.GroupBox1->isEnabled());
                     EXPECT_FALSE(d.cbMP3Bitrate->isEnabled());
                   }},
        StoredCase{"RadioGroupClampedToNone", "[WMA-Format]\nrgWMAMode=-5\n",
                   [](TForm2& d) { EXPECT_EQ(d.rgWMAMode->itemIndex(), -1); }},
        StoredCase{"SliderClampedToMinimum", "[AAC-Format]\nJvxSlider4=0\n",
                   [](TForm2& d) { EXPECT_EQ(d.JvxSlider4->value(), 10); }},
        StoredCase{"SliderValueShownInLabel", "[AAC-Format]\nJvxSlider4=250\n",
                   [](TForm2& d) { EXPECT_EQ(d.Label30->text(), QStringLiteral("250")); }},
        StoredCase{"SpinClampedToMaximum", "[MP3-Format]\nseMP3AverageBitrate=1000\n",
                   [](TForm2& d) { EXPECT_EQ(d.seMP3AverageBitrate->value(), 320); }},
        StoredCase{"NoParallelKeyIsAutomatic", "[Allgemein]\ncbWarnIfLessInfo=1\n",
                   [](TForm2& d) {
                     // Zero is the spin box's lowest value and appears as a word instead of a
                     // number, so value and text are both checked.
                     EXPECT_EQ(d.seParallelJobs->value(), 0);
                     EXPECT_EQ(d.seParallelJobs->text(), QStringLiteral("Automatisch"));
                   }},
        StoredCase{"ParallelJobsReadAndClamped", "[Allgemein]\nseParallelJobs=100\n",
                   [](TForm2& d) { EXPECT_EQ(d.seParallelJobs->value(), 64); }},
        StoredCase{"NewBoxesWithoutKeysTakeTheirStandards", "[Allgemein]\ncbWarnIfLessInfo=0\n",
                   [](TForm2& d) {
                     // The section exists but has none of these keys, as in a file from before the
                     // boxes were added. Each box then takes its own standard, which is on for the
                     // first one and off for the other two.
                     EXPECT_TRUE(d.cbCarryOverTags->isChecked());
                     EXPECT_FALSE(d.cbKeepFolderTree->isChecked());
                     EXPECT_FALSE(d.cbOnlyNewAndChanged->isChecked());
                   }},
        StoredCase{"NewBoxesAsStored",
                   "[Allgemein]\ncbCarryOverTags=0\ncbKeepFolderTree=1\ncbOnlyNewAndChanged=1\n",
                   [](TForm2& d) {
                     // Each stored value is the opposite of that box's standard, so falling back
                     // to the standards could not pass.
                     EXPECT_FALSE(d.cbCarryOverTags->isChecked());
                     EXPECT_TRUE(d.cbKeepFolderTree->isChecked());
                     EXPECT_TRUE(d.cbOnlyNewAndChanged->isChecked());
                   }},
        StoredCase{"ReplayGainNotComputedWithoutItsKey", "[Allgemein]\ncbWarnIfLessInfo=1\n",
                   [](TForm2& d) {
                     // Without the key the first item is selected, which stands for no
                     // computation.
                     EXPECT_EQ(d.cbReplayGain->currentIndex(), 0);
                     EXPECT_EQ(d.cbReplayGain->currentText(), QStringLiteral("Nicht berechnen"));
                   }},
        StoredCase{"ReplayGainAsStored", "[Allgemein]\ncbReplayGain=2\n",
                   [](TForm2& d) {
                     // Checked by its text: index 2 has to be this very item, so reordering the
                     // list would change what stored files mean.
                     EXPECT_EQ(d.cbReplayGain->currentText(), QStringLiteral("Titel und Album"));
                   }},
        StoredCase{"NewFormatsWithoutKeysTakeTheirStandards", "[Allgemein]\ncbWarnIfLessInfo=0\n",
                   [](TForm2& d) {
                     // Neither section exists in the file, so both formats fall back to their
                     // marked values, 5 and 128, and the first mode.
                     EXPECT_EQ(d.cbFLACLevel->currentText(), QStringLiteral("5 (Standard)"));
                     EXPECT_EQ(d.seOpusBitrate->text(), QStringLiteral("128 (Standard)"));
                     EXPECT_EQ(d.rgOpusMode->itemIndex(), 0);
                   }},
        StoredCase{"NewFormatsAsStoredAndClamped",
                   "[FLAC-Format]\ncbFLACLevel=8\n[Opus-Format]\nseOpusBitrate=999\nrgOpusMode=2\n",
                   [](TForm2& d) {
                     EXPECT_EQ(d.cbFLACLevel->currentIndex(), 8);
                     // 999 is above the maximum and is clamped to 256.
                     EXPECT_EQ(d.seOpusBitrate->value(), 256);
                     // The mark seen at 128 must not stay when another value is set.
                     EXPECT_EQ(d.seOpusBitrate->text(), QStringLiteral("256"));
                     EXPECT_EQ(d.rgOpusMode->itemIndex(), 2);
                   }},
        StoredCase{"ListIndexPastEndLeavesNoSelection", "[WMA-Format]\ncbWMAChannels=5\n",
                   [](TForm2& d) { EXPECT_EQ(d.cbWMAChannels->currentIndex(), -1); }},
        StoredCase{"NegativeListIndexLeavesNoSelection", "[MP2-Format]\ncbMP2Channels=-1\n",
                   [](TForm2& d) { EXPECT_EQ(d.cbMP2Channels->currentIndex(), -1); }},
        StoredCase{"QuotedValuesAndOtherCases",
                   "[allgemein]\nNAMINGMASK=\"[Titel] \"\nDefaultOutDir='/tmp/out'\n"
                   "[mp3-FORMAT]\ncbmp3quality=\"3\"\n",
                   [](TForm2& d) {
                     // The quotes in the file protect the trailing blank, which trimming would
                     // otherwise remove. Section and key are matched regardless of letter case.
                     EXPECT_EQ(d.NamingMask->text(), QStringLiteral("[Titel] "));
                     EXPECT_EQ(d.DefaultOutDir->text(), QStringLiteral("/tmp/out"));
                     EXPECT_EQ(d.cbMP3Quality->currentIndex(), 3);
                   }},
        StoredCase{"BoolAsAnyNumber", "[Allgemein]\ncbDeleteAfterConverting=$2\n",
                   [](TForm2& d) { EXPECT_TRUE(d.cbDeleteAfterConverting->isChecked()); }},
        StoredCase{"Utf8Text", "[Allgemein]\nDefaultInDir=/home/j\xC3\xBCrgen/M\xC3\xBCsik\n",
                   [](TForm2& d) {
                     // The file is read as UTF-8, so the two bytes C3 BC arrive as one ü.
                     EXPECT_EQ(d.DefaultInDir->text(), QStringLiteral("/home/jürgen/Müsik"));
                   }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsIOTest, ListWithoutSelectionSavesMinusOne) {
  // Index 5 is past the end of the list, which is how a load brings about the state without a
  // selection.
  LoadText("[WMA-Format]\ncbWMAChannels=5\n");
  ASSERT_EQ(SaveSettings(dialog_, path_), std::nullopt);
  // The line breaks on both sides make the whole line match, so a longer number or another key's
  // ending would not pass.
  EXPECT_NE(ReadText(path_).find("\ncbWMAChannels=-1\n"), std::string::npos);
  LoadSettings(dialog_, path_);
  // The state has to survive the round trip. Saved as 0, it would come back as the first item, a
  // choice the user did not make.
  EXPECT_EQ(dialog_.cbWMAChannels->currentIndex(), -1);
}

TEST_F(SettingsIOTest, SpinEditWithoutNumberSavesItsMinimum) {
  // The text is cleared in the spin box's inner editor, because setValue always leaves a number
  // there.
  auto* edit = dialog_.seMP3AverageBitrate->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setText(QString());
  ASSERT_EQ(SaveSettings(dialog_, path_), std::nullopt);
  // An empty field still has to give a valid number in the file, and the control's minimum is 4.
  EXPECT_NE(ReadText(path_).find("\nseMP3AverageBitrate=4\n"), std::string::npos);
}

// The first two fields are the stored pair, the last two are the buttons expected after loading
// it.
struct NamingCase {
  bool noChange;
  bool mask;
  bool noChangeChecked;
  bool maskChecked;
};
void PrintTo(const NamingCase& c, std::ostream* os) {
  *os << "stored " << c.noChange << "," << c.mask;
}

class NamingPairTest : public SettingsIOTest, public ::testing::WithParamInterface<NamingCase> {};

// Runs each pair through a load, a save and a second load. The mask group's state is checked as
// well, since it has to follow the mask button.
TEST_P(NamingPairTest, StoredPairChecksButtons) {
  const NamingCase& c = GetParam();
  // Start from the other button, so that every case changes something.
  if (!c.noChangeChecked) dialog_.rbNamingNoChange->setChecked(true);
  // to_string turns the booleans into 0 and 1, the form in which a save writes them.
  LoadText("[Allgemein]\nrbNamingNoChange=" + std::to_string(c.noChange) +
           "\nrbNamingMask=" + std::to_string(c.mask) + "\n");
  EXPECT_EQ(dialog_.rbNamingNoChange->isChecked(), c.noChangeChecked);
  EXPECT_EQ(dialog_.rbNamingMask->isChecked(), c.maskChecked);
  EXPECT_EQ(dialog_.GroupBox7->isEnabled(), c.maskChecked);
  // The saved pair is what the buttons show, so a stored 1,1 goes back as 0,1 and must then load
  // to the same buttons again.
  ASSERT_EQ(SaveSettings(dialog_, path_), std::nullopt);
  LoadSettings(dialog_, path_);
  EXPECT_EQ(dialog_.rbNamingNoChange->isChecked(), c.noChangeChecked);
  EXPECT_EQ(dialog_.rbNamingMask->isChecked(), c.maskChecked);
}

// Only one of the two buttons can be on. If both are stored as 1, the mask wins; if both are 0,
// neither is checked, and the mask group is disabled.
INSTANTIATE_TEST_SUITE_P(Cases, NamingPairTest,
                         ::testing::Values(NamingCase{false, true, false, true},
                                           NamingCase{true, false, true, false},
                                           NamingCase{true, true, false, true},
                                           NamingCase{false, false, false, false}));

TEST_F(SettingsIOTest, EverySettingSurvivesSaveAndLoad) {
  // From here on the controls get values that mostly differ from their standards, so a setting
  // that is not saved comes back changed.
  dialog_.cbDeleteAfterConverting->setChecked(true);
  dialog_.cbPromptOnReplace->setChecked(true);
  dialog_.DefaultOutDir->setText(QStringLiteral("[Eingabeverzeichnis]"));
  // Outer blanks are part of this path and survive only if the save puts the value in quotes. The
  // naming mask below ends in a blank for the same reason.
  dialog_.DefaultInDir->setText(QStringLiteral(" /Musik mit Leerzeichen "));
  dialog_.rbNamingNoChange->setChecked(true);
  dialog_.NamingMask->setText(QStringLiteral("[Interpret] - "));
  dialog_.cbWarnIfLessInfo->setChecked(false);
  // Spreads the selections over the lists. The remainder keeps each index valid: a list of two
  // items gets 1 for n = 1 and 0 for n = 2.
  int n = 1;
  for (QComboBox* list : dialog_.findChildren<QComboBox*>()) {
    list->setCurrentIndex(n++ % list->count());
  }
  // Selects the second mode everywhere, which is the average bitrate for MP3 and decides which
  // groups are enabled at the end.
  for (RadioGroup* group : dialog_.findChildren<RadioGroup*>())
    group->setItemIndex(1);
  // One below the maximum is in range for each slider, and a value wrongly clamped to the top end
  // would show.
  for (QSlider* slider : dialog_.findChildren<QSlider*>())
    slider->setValue(slider->maximum() - 1);
  dialog_.seMP3AverageBitrate->setValue(192);
  dialog_.seOpusBitrate->setValue(96);
  ASSERT_EQ(SaveSettings(dialog_, path_), std::nullopt);
  // A second dialog, so that whatever it shows comes from the file or the defaults and not from
  // the settings made above.
  TForm2 reloaded;
  LoadSettings(reloaded, path_);
  for (const auto& table : kNumberTables) {
    for (const Setting& s : table) {
      EXPECT_EQ(ValueOf(reloaded, s), ValueOf(dialog_, s)) << s.key;
      // Two missing controls would both give the same marker and compare as equal, so the markers
      // are ruled out separately.
      EXPECT_NE(ValueOf(dialog_, s), QStringLiteral("<missing>")) << s.key;
      EXPECT_NE(ValueOf(dialog_, s), QStringLiteral("<unknown kind>")) << s.key;
    }
  }
  EXPECT_EQ(reloaded.seOpusBitrate->value(), 96);
  // Naming without change was chosen, so the mask group has to be disabled in the reloaded dialog
  // as well.
  EXPECT_FALSE(reloaded.GroupBox7->isEnabled());
  EXPECT_TRUE(reloaded.GroupBox2->isEnabled());  // ABR
}

TEST_F(SettingsIOTest, UnwritableFileGivesErrorNamingThePath) {
  // The parent folder does not exist. Saving must not create it, but has to return the message
  // with the full path.
  const std::string path = dir_.File("no-such-folder/settings.ini");
  EXPECT_EQ(SaveSettings(dialog_, path), "Unable to write to " + path);
}

}  // namespace
}  // namespace sonvia
