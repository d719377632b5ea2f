// The Qt-free reader of the settings against the dialog: the same ranges, and the same values
// as LoadSettings puts into the controls.
#include "SettingValues.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "AdvancedSettings.h"
#include "FormatSettings.h"
#include "SettingsIO.h"
#include "TForm2.h"
#include "TempDir.h"

namespace sonvia {
namespace {

// Setting keys double as the object names of the controls. The length is passed along because a
// string_view need not end in a NUL; the result is null if no child has that name.
QWidget* ControlOf(TForm2& dialog, std::string_view key) {
  return dialog.findChild<QWidget*>(QString::fromLatin1(key.data(), int(key.size())));
}

TEST(SettingValuesTest, ControlTableMatchesTheDialogsControls) {
  TForm2 dialog;
  // Gathers the keys in the order in which kControlRanges lists them: the settings table first,
  // then the advanced ones, then the added formats. A new setting has to go into both places at
  // the same position.
  std::vector<std::string_view> keys;
  for (const Setting& s : kSettings)
    keys.push_back(s.key);
  for (const Setting& s : kAdvancedSettings)
    keys.push_back(s.key);
  for (const Setting& s : kFormatSettings)
    keys.push_back(s.key);
  // Has to stop the test on a mismatch, because the loop below uses one index for both tables.
  ASSERT_EQ(keys.size(), kControlRanges.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const ControlRange& r = kControlRanges[i];
    SCOPED_TRACE(std::string(r.key));
    EXPECT_EQ(r.key, keys[i]);
    QWidget* control = ControlOf(dialog, r.key);
    ASSERT_NE(control, nullptr);
    // The reader has no dialog to ask, so its table repeats each control's kind and limits. A list
    // item or slider end changed in the layout alone shows up here.
    switch (r.kind) {
      case ControlKind::CheckBox:
        EXPECT_NE(qobject_cast<QCheckBox*>(control), nullptr);
        break;
      case ControlKind::RadioButton:
        EXPECT_NE(qobject_cast<QRadioButton*>(control), nullptr);
        break;
      case ControlKind::LineEdit:
        EXPECT_NE(qobject_cast<QLineEdit*>(control), nullptr);
        break;
      case ControlKind::List:
        // The cast result is dereferenced on the next line, so a wrong kind must end the test
        // first.
        ASSERT_NE(qobject_cast<QComboBox*>(control), nullptr);
        EXPECT_EQ(qobject_cast<QComboBox*>(control)->count(), r.items);
        break;
      case ControlKind::RadioGroup:
        ASSERT_NE(qobject_cast<RadioGroup*>(control), nullptr);
        EXPECT_EQ(qobject_cast<RadioGroup*>(control)->items().size(), r.items);
        break;
      case ControlKind::Slider: {
        auto* slider = qobject_cast<QSlider*>(control);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->minimum(), r.minimum);
        EXPECT_EQ(slider->maximum(), r.maximum);
        break;
      }
      case ControlKind::SpinBox: {
        auto* spin = qobject_cast<QSpinBox*>(control);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), r.minimum);
        EXPECT_EQ(spin->maximum(), r.maximum);
        break;
      }
    }
  }
}

// What the dialog's control holds, as the reader gives it.
int NumberIn(QWidget* control) {
  // Covers check boxes and radio buttons alike, as both derive from QAbstractButton; their state
  // counts as 1 or 0.
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->isChecked() ? 1 : 0;
  if (auto* group = qobject_cast<RadioGroup*>(control)) return group->itemIndex();
  if (auto* list = qobject_cast<QComboBox*>(control)) return list->currentIndex();
  if (auto* slider = qobject_cast<QSlider*>(control)) return slider->value();
  if (auto* spin = qobject_cast<QSpinBox*>(control)) return spin->value();
  // Line edits would end up here, so the caller compares those as text before it asks for a
  // number.
  ADD_FAILURE() << "no number in " << control->objectName().toStdString();
  return 0;
}

// Loads one path in both ways, into the dialog and into SettingValues, and compares them control
// by control over the whole range table. The path may name a file that does not exist; both sides
// must then come to the same defaults.
void ExpectSameAsTheDialog(TForm2& dialog, const std::string& path) {
  LoadSettings(dialog, path);
  const SettingValues values = ReadSettingValues(IniFile(path));
  for (const ControlRange& r : kControlRanges) {
    SCOPED_TRACE(std::string(r.key));
    QWidget* control = ControlOf(dialog, r.key);
    // Text and numbers are held under different accessors, so the kind chooses which one to ask.
    if (r.kind == ControlKind::LineEdit) {
      EXPECT_EQ(values.Text(r.key), qobject_cast<QLineEdit*>(control)->text().toStdString());
    } else {
      EXPECT_EQ(values.Number(r.key), NumberIn(control));
    }
  }
}

// Files in turn into one dialog, so that nothing a file leaves in the controls is missed.
const char* const kFiles[] = {
    // Missing keys: an empty file, and sections without some of their keys.
    "",
    "[Allgemein]\nrbNamingNoChange=1\n[MP3-Format]\ncbMP3Bitrate=3\n[AAC-Format]\n",
    // Malformed values.
    "[Allgemein]\ncbDeleteAfterConverting=yes\nrbNamingMask=vielleicht\ncbWarnIfLessInfo=0x\n"
    "seParallelJobs=--3\n[MP3-Format]\ncbMP3Bitrate=abc\nrgMP3Mode=x\nJvxSlider1=4.5\n"
    "seMP3AverageBitrate=\n[AAC-Format]\nJvxSlider4= \n[MP2-Format]\nJvxSlider5=$\n",
    // Out of range, at and past both ends.
    "[Allgemein]\nseParallelJobs=65\n[MP3-Format]\ncbMP3Channels=-2\ncbMP3Bitrate=18\n"
    "cbMP3Quality=9\nrgMP3Mode=7\nJvxSlider1=-1\nseMP3AverageBitrate=1000\n"
    "[OGG-Vorbis-Format]\nrgOGGMode=-5\nJvxSlider2=101\ncbOGGConstantBitrate=2147483647\n"
    "[WMA-Format]\ncbWMAChannels=5\nrgWMAMode=0xFFFFFFFF\n[AAC-Format]\nJvxSlider4=0\n"
    "cbAACOutFormat=-1\n[MP2-Format]\nJvxSlider5=1000\ncbMP2ConstantBitrate=14\n"
    "[FLAC-Format]\ncbFLACLevel=9\n[Opus-Format]\nseOpusBitrate=5\nrgOpusMode=3\n",
    // The formats after the six: malformed, and as stored.
    "[FLAC-Format]\ncbFLACLevel=x\n[Opus-Format]\nseOpusBitrate=abc\nrgOpusMode=\n",
    "[FLAC-Format]\ncbFLACLevel=8\n[Opus-Format]\nseOpusBitrate=64\nrgOpusMode=1\n",
    // Well-formed values in every spelling the store accepts.
    "[allgemein]\nCBDELETEAFTERCONVERTING=1\nDefaultOutDir = \"[Eingabeverzeichnis]\"\n"
    "DefaultInDir='/tmp/ein gang'\nNamingMask=  [Titel] ([Jahr])  \n[MP3-FORMAT]\n"
    "cbMP3Bitrate=0x0B\ncbMP3MaxVBRBitrate=$E\nrgMP3Mode=2\nseMP3AverageBitrate=160\n"
    "[AAC-Format]\nJvxSlider4=250\ncbAACOutFormat=3\n[MP2-Format]\nrgMP2Mode=1\n",
    // The naming buttons, in each combination.
    "[Allgemein]\nrbNamingNoChange=0\nrbNamingMask=0\n",
    "[Allgemein]\nrbNamingNoChange=1\nrbNamingMask=0\n",
    "[Allgemein]\nrbNamingNoChange=1\nrbNamingMask=1\n",
    "[Allgemein]\nrbNamingNoChange=0\nrbNamingMask=1\n",
    "[Allgemein]\nrbNamingMask=0\n",
};

TEST(SettingValuesTest, ReaderGivesWhatLoadSettingsPutsIntoTheDialog) {
  TempDir dir;
  TForm2 dialog;
  // Starts with a file that does not exist, so the defaults are compared before any stored value
  // has touched the dialog.
  ExpectSameAsTheDialog(dialog, dir.File("missing.ini"));
  // Both sides must agree on the odd cases too. With the out-of-range text, file 3, rgMP3Mode=7
  // ends as item 2 on either side, and cbWMAChannels=5 ends as -1, no selection.
  for (std::size_t i = 0; i < std::size(kFiles); ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    const std::string path = dir.File("settings" + std::to_string(i) + ".ini");
    WriteText(path, kFiles[i]);
    ExpectSameAsTheDialog(dialog, path);
  }
}

// Without a file, DefaultOutDir falls back to the home folder. The dialog gets that from Qt and
// the reader from HomeFolder, so the two must tidy the path alike.
TEST(SettingValuesTest, HomeFolderDefaultFollowsTheDialogsHomeFolder) {
  TempDir dir;
  TForm2 dialog;
  const char* old = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  // A path with a doubled slash, a dot and a trailing slash, then an empty value, then the root,
  // whose only slash has to stay.
  for (const char* home : {"/tmp//sonvia/./home/", "", "/"}) {
    SCOPED_TRACE(home);
    ::setenv("HOME", home, 1);
    ExpectSameAsTheDialog(dialog, dir.File("missing.ini"));
    EXPECT_EQ(HomeFolder(), QDir::homePath().toStdString());
  }
  ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace sonvia
