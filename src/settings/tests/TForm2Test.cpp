/*
 * Drives the settings dialog the way a user or the program would and checks what follows: which
 * controls a mode enables, what labels show, where mask tokens land, and what saving, cancelling
 * and folder picking do. Message boxes, the folder picker and opened links go through the shared
 * scripted() object, which supplies prepared answers and records the calls. That object outlives
 * single tests, so the fixture empties its lists before each one. The dialog and the temporary
 * directory belong to one test alone. Parameterised suites add their cases on top of the same
 * fixture.
 */
#include "TForm2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <string>
#include <vector>

#include "ProjectInfo.h"
#include "ScriptedPlatform.h"
#include "SettingsIO.h"
#include "SettingsTable.h"
#include "TempDir.h"

namespace {

using sonvia::scripted;

// Members are destroyed in reverse order, so dialog_ goes before dir_, the directory whose paths
// the tests hand to it.
class TForm2Test : public ::testing::Test {
 protected:
  // Runs after the members are built, so anything recorded while the dialog was constructed is
  // dropped too. The application title is not reset here; a test that depends on it sets it
  // itself.
  void SetUp() override {
    scripted().messages.clear();
    scripted().folderAnswers.clear();
    scripted().folderPrompts.clear();
    scripted().shellOpens.clear();
  }
  // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. A
  // missing name is recorded as a failure and null is returned.
  QWidget* Control(const char* name) {
    auto* w = dialog_.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  TempDir dir_;
  TForm2 dialog_;
};

// One rule: after item index of selector is chosen, the named controls must be enabled or
// disabled. Both lists are compared with isEnabled(), which is also false for a control whose
// parent is disabled. JvxSlider2 can therefore be listed as disabled for rgOGGMode 2, where
// GroupBox3 is off.
struct ModeCase {
  const char* selector;
  int index;
  std::vector<const char*> enabled;
  std::vector<const char*> disabled;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.selector << "=" << c.index;
}

// How a selection is made: by the user, by the program, or by loading the settings file.
enum class Setter { Click, Program, Load };
// Together with the PrintTo above, a failing combination prints as (rgMP3Mode=1, click) rather
// than with a bare number for the setter.
void PrintTo(Setter s, std::ostream* os) {
  *os << (s == Setter::Click ? "click" : s == Setter::Program ? "program" : "load");
}

// WithParamInterface adds GetParam without a second ::testing::Test base, which TestWithParam
// would bring in beside TForm2Test.
class ModeRuleTest : public TForm2Test,
                     public ::testing::WithParamInterface<std::tuple<ModeCase, Setter>> {
 protected:
  // Makes the same choice by one of three routes, since the rules have to hold for each. The
  // closing ASSERT ends just this helper, so the calling test goes on after a failure.
  void Select(RadioGroup* group, int index, Setter setter) {
    switch (setter) {
      case Setter::Click:
        group->button(index)->click();
        break;
      case Setter::Program:
        group->setItemIndex(index);
        break;
      case Setter::Load: {
        const std::string path = dir_.File("settings.ini");
        // Looks the section up in the settings table, so the test does not repeat the file's
        // structure. Keys are unique there, so at most one entry matches.
        std::string section;
        for (const auto& s : sonvia::kSettings) {
          if (s.key == group->objectName().toStdString()) section = s.section;
        }
        // The file holds this one key under its section, for example "rgMP3Mode=1", so the change
        // of mode seen afterwards comes from that entry.
        WriteText(path, "[" + section + "]\n" + group->objectName().toStdString() + "=" +
                            std::to_string(index) + "\n");
        sonvia::LoadSettings(dialog_, path);
        break;
      }
    }
    ASSERT_EQ(group->itemIndex(), index);
  }
};

TEST_P(ModeRuleTest, SelectionSetsEnabledControls) {
  const auto& [c, setter] = GetParam();
  auto* group = qobject_cast<RadioGroup*>(Control(c.selector));
  ASSERT_NE(group, nullptr);
  // Come from every other item, so that each rule is seen switching both ways.
  for (int from = 0; from < group->items().size(); ++from) {
    // Selecting the current item again is no change, so it would not show whether the rule is
    // applied.
    if (from == c.index) continue;
    // The starting item is set by the program in all cases, so the setter under test makes just
    // the second step. For rgMP3Mode index 1 the loop goes 0 to 1, then 2 to 1.
    Select(group, from, Setter::Program);
    Select(group, c.index, setter);
    for (const char* name : c.enabled)
      EXPECT_TRUE(Control(name)->isEnabled()) << name;
    for (const char* name : c.disabled)
      EXPECT_FALSE(Control(name)->isEnabled()) << name;
  }
}

// Combine crosses 12 mode cases with 3 setters, which makes 36 tests.
INSTANTIATE_TEST_SUITE_P(
    Rules, ModeRuleTest,
    ::testing::Combine(
        ::testing::Values(
            ModeCase{"rgMP3Mode", 0, {"cbMP3Bitrate"}, {"GroupBox1", "GroupBox2"}},
            ModeCase{"rgMP3Mode", 1, {"GroupBox2"}, {"cbMP3Bitrate", "GroupBox1"}},
            ModeCase{"rgMP3Mode", 2, {"GroupBox1"}, {"cbMP3Bitrate", "GroupBox2"}},
            ModeCase{"rgOGGMode",
                     0,
                     {"GroupBox3", "JvxSlider2"},
                     {"cbOGGMinBitrate", "cbOGGMaxBitrate", "GroupBox4"}},
            ModeCase{"rgOGGMode",
                     1,
                     {"GroupBox3", "cbOGGMinBitrate", "cbOGGMaxBitrate"},
                     {"JvxSlider2", "GroupBox4"}},
            ModeCase{"rgOGGMode", 2, {"GroupBox4"}, {"GroupBox3", "JvxSlider2", "cbOGGMinBitrate"}},
            ModeCase{"rgWMAMode", 0, {"GroupBox6"}, {"GroupBox5"}},
            ModeCase{"rgWMAMode", 1, {"GroupBox5"}, {"GroupBox6"}},
            ModeCase{"rgAACMode", 0, {"GroupBox8"}, {"GroupBox9"}},
            ModeCase{"rgAACMode", 1, {"GroupBox9"}, {"GroupBox8"}},
            ModeCase{"rgMP2Mode", 0, {"GroupBox10"}, {"GroupBox11"}},
            ModeCase{"rgMP2Mode", 1, {"GroupBox11"}, {"GroupBox10"}}),
        ::testing::Values(Setter::Click, Setter::Program, Setter::Load)));

// The expected states are those of index 0 in the mode cases above, but without any selection
// having been made: the constructor has to establish them itself.
TEST_F(TForm2Test, StartsInTheStateOfTheFirstItems) {
  for (const char* on : {"cbMP3Bitrate", "GroupBox3", "JvxSlider2", "GroupBox6", "GroupBox8",
                         "GroupBox10", "GroupBox7"}) {
    EXPECT_TRUE(Control(on)->isEnabled()) << on;
  }
  for (const char* off : {"GroupBox1", "GroupBox2", "cbOGGMinBitrate", "cbOGGMaxBitrate",
                          "GroupBox4", "GroupBox5", "GroupBox9", "GroupBox11"}) {
    EXPECT_FALSE(Control(off)->isEnabled()) << off;
  }
}

TEST_F(TForm2Test, OggCbrLeavesInnerStatesAlone) {
  dialog_.rgOGGMode->button(1)->click();  // MM-VBR: slider off, lists on
  dialog_.rgOGGMode->button(2)->click();  // CBR: the whole group off
  EXPECT_FALSE(dialog_.cbOGGMinBitrate->isEnabled());
  // isEnabledTo(GroupBox3) leaves the group's own state out. The list is disabled because its
  // group is, while its own flag is still on from MM-VBR.
  EXPECT_TRUE(dialog_.cbOGGMinBitrate->isEnabledTo(dialog_.GroupBox3));
  EXPECT_FALSE(dialog_.JvxSlider2->isEnabledTo(dialog_.GroupBox3));
  // Going back has to set the inner states as well as the group: after MM-VBR the slider's own
  // flag is off and those of the lists are on.
  dialog_.rgOGGMode->button(0)->click();  // Q-VBR again
  EXPECT_TRUE(dialog_.JvxSlider2->isEnabled());
  EXPECT_FALSE(dialog_.cbOGGMinBitrate->isEnabled());
  EXPECT_FALSE(dialog_.cbOGGMaxBitrate->isEnabled());
}

// Traces the count: the first click on item 2 makes 1, the repeats add nothing, clearing with -1
// makes 2, and choosing item 1 makes 3. The signal thus reports changes made by the program as
// well as by the user.
TEST_F(TForm2Test, RadioGroupReportsEveryChangeOnce) {
  int clicks = 0;
  QObject::connect(dialog_.rgMP3Mode, &RadioGroup::clicked, [&] { ++clicks; });
  dialog_.rgMP3Mode->button(2)->click();
  dialog_.rgMP3Mode->button(2)->click();  // no change
  dialog_.rgMP3Mode->setItemIndex(2);     // no change
  dialog_.rgMP3Mode->setItemIndex(-1);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(dialog_.rgMP3Mode->itemIndex(), -1);
  // Checks the buttons as well as the index, because Qt refuses to uncheck the checked button of
  // an exclusive group by a plain setChecked(false).
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(dialog_.rgMP3Mode->button(i)->isChecked());
  dialog_.rgMP3Mode->setItemIndex(1);
  EXPECT_TRUE(dialog_.rgMP3Mode->button(1)->isChecked());
  EXPECT_EQ(clicks, 3);
}

TEST_F(TForm2Test, NamingButtonsSwitchTheMaskGroup) {
  dialog_.rbNamingNoChange->click();
  EXPECT_FALSE(dialog_.rbNamingMask->isChecked());
  // The element type is spelled out because the pointers have different widget classes, from which
  // none could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{dialog_.NamingMask, dialog_.Label17,
                                                    dialog_.Label22, dialog_.cbWarnIfLessInfo}) {
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  }
  // The mask button is a sibling of GroupBox7, not its child. If it were disabled along with the
  // mask controls, the user could not switch back.
  EXPECT_TRUE(dialog_.rbNamingMask->isEnabled());
  dialog_.rbNamingMask->click();
  EXPECT_FALSE(dialog_.rbNamingNoChange->isChecked());
  EXPECT_TRUE(dialog_.NamingMask->isEnabled());
}

struct SliderCase {
  const char* slider;
  int value;
  const char* label;
  const char* text;
};
void PrintTo(const SliderCase& c, std::ostream* os) {
  *os << c.slider << "=" << c.value;
}

class SliderLabelTest : public TForm2Test, public ::testing::WithParamInterface<SliderCase> {};

// Qt signals a value change just when the value differs, so a case must not use the slider's
// starting value. It must also lie within the range, since setValue clamps it.
TEST_P(SliderLabelTest, LabelFollowsValue) {
  auto* slider = qobject_cast<QSlider*>(Control(GetParam().slider));
  auto* label = qobject_cast<QLabel*>(Control(GetParam().label));
  ASSERT_TRUE(slider && label);
  slider->setValue(GetParam().value);
  EXPECT_EQ(label->text(), QString::fromUtf8(GetParam().text));
}

// Sliders 2, 3 and 5 show a percentage with a space before the sign; sliders 1 and 4 show the bare
// number.
INSTANTIATE_TEST_SUITE_P(Cases, SliderLabelTest,
                         ::testing::Values(SliderCase{"JvxSlider1", 9, "Label6", "9"},
                                           SliderCase{"JvxSlider2", 75, "Label15", "75 %"},
                                           SliderCase{"JvxSlider3", 100, "Label27", "100 %"},
                                           SliderCase{"JvxSlider4", 250, "Label30", "250"},
                                           SliderCase{"JvxSlider5", 50, "Label42", "50 %"}));

TEST_F(TForm2Test, SlidersStepByOneFromKeyboard) {
  dialog_.JvxSlider4->setValue(100);
  // Both keys must move the slider by one: 100 becomes 101, then 102. With Qt's default page step
  // of 10, Page Up would give 111.
  for (int key : {Qt::Key_Right, Qt::Key_PageUp}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(dialog_.JvxSlider4, &press);
  }
  EXPECT_EQ(dialog_.JvxSlider4->value(), 102);
  EXPECT_EQ(dialog_.Label30->text(), QStringLiteral("102"));
}

// One insertion: the mask before, the caret or selection in it, the label clicked and the whole
// mask expected afterwards. Positions count characters from zero.
struct TokenCase {
  const char* mask;
  int selectFrom;
  int selectLength;  // 0: caret at selectFrom
  const char* label;
  const char* result;
};
void PrintTo(const TokenCase& c, std::ostream* os) {
  *os << c.result;
}

class TokenInsertTest : public TForm2Test, public ::testing::WithParamInterface<TokenCase> {};

// A real click on the label, while the edit has the focus and its selection.
TEST_P(TokenInsertTest, ClickInsertsTokenAtCaretOrOverSelection) {
  const TokenCase& c = GetParam();
  // The dialog starts on another page, and an edit on a hidden page cannot take the focus, so the
  // first page is selected before setFocus.
  dialog_.PageControl1->setCurrentIndex(0);
  dialog_.show();
  dialog_.activateWindow();
  dialog_.NamingMask->setFocus();
  // setText drops the selection and moves the caret to the end, so it has to come before the
  // position is set.
  dialog_.NamingMask->setText(QString::fromUtf8(c.mask));
  if (c.selectLength > 0) {
    dialog_.NamingMask->setSelection(c.selectFrom, c.selectLength);
  } else {
    dialog_.NamingMask->setCursorPosition(c.selectFrom);
  }
  auto* label = qobject_cast<QLabel*>(Control(c.label));
  ASSERT_NE(label, nullptr);
  const QPointF at(label->width() / 2.0, label->height() / 2.0);
  const QPointF global = label->mapToGlobal(at);
  // A mouse event's buttons argument gives the state after the event: left is held after the press
  // and nothing after the release. Both are delivered synchronously, so the edit can be read
  // straight away.
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(label, &press);
  QApplication::sendEvent(label, &release);
  EXPECT_EQ(dialog_.NamingMask->text(), QString::fromUtf8(c.result));
  dialog_.hide();
}

// In the first case 14 is the end of the text, 11 characters of token and 3 of separator. In the
// second, characters 12 and 13, the dash and the space after it, are replaced, while the space at
// 11 stays.
INSTANTIATE_TEST_SUITE_P(Cases, TokenInsertTest,
                         ::testing::Values(TokenCase{"[Interpret] - ", 14, 0, "Label18",
                                                     "[Interpret] - [Titel]"},
                                           TokenCase{"[Interpret] - [Titel]", 12, 2, "Label19",
                                                     "[Interpret] [Album][Titel]"},
                                           TokenCase{"AB", 1, 0, "Label22", "A[Track-Nr]B"},
                                           TokenCase{"", 0, 0, "Label17", "[Interpret]"},
                                           TokenCase{"x", 0, 1, "Label20", "[Jahr]"},
                                           TokenCase{"a", 0, 0, "Label21", "[Genre]a"}));

TEST_F(TForm2Test, FolderButtonsTakeThePickersAnswerAndACancelKeepsTheField) {
  const QString prompt = QStringLiteral("Bitte wählen Sie den Speicherort aus.");
  // Answers are used in the order of the clicks: the first goes to Button1, the second to Button4.
  // The later two clicks find none left and count as cancelled.
  scripted().folderAnswers = {QStringLiteral("/music/out"), QStringLiteral("/music/in")};
  dialog_.Button1->click();
  dialog_.Button4->click();
  EXPECT_EQ(dialog_.DefaultOutDir->text(), QStringLiteral("/music/out"));
  EXPECT_EQ(dialog_.DefaultInDir->text(), QStringLiteral("/music/in"));
  dialog_.Button1->click();  // cancelled: empty answers
  dialog_.Button4->click();
  EXPECT_EQ(dialog_.DefaultOutDir->text(), QStringLiteral("/music/out"));
  EXPECT_EQ(dialog_.DefaultInDir->text(), QStringLiteral("/music/in"));
  // Four prompts for four clicks: the cancelled ones asked as well, so the unchanged fields do not
  // come from a picker that never opened.
  EXPECT_EQ(scripted().folderPrompts, std::vector<QString>(4, prompt));
}

TEST_F(TForm2Test, ApplyButtonsHandFoldersToTheMainWindowWithoutSaving) {
  // A starting text that no field holds, so a hook that was never called can be told from one that
  // received a folder.
  QString outDir = QStringLiteral("unset");
  QString inDir = QStringLiteral("unset");
  dialog_.Button3->click();  // no hook yet: nothing happens
  dialog_.onApplyOutDir = [&](const QString& d) { outDir = d; };
  dialog_.onApplyInDir = [&](const QString& d) { inDir = d; };
  // Gives the dialog a place to save to, so the missing file at the end shows that the apply
  // buttons write nothing.
  dialog_.SetSettingsFile(dir_.File("settings.ini"));
  dialog_.Button2->click();
  EXPECT_EQ(dialog_.DefaultOutDir->text(), QStringLiteral("[Eingabeverzeichnis]"));
  // The hook receives the field's text as it stands, including the bracketed entry that Button2
  // put there; it is not replaced by a folder first.
  dialog_.Button3->click();
  dialog_.DefaultInDir->setText(QStringLiteral("/music/in"));
  dialog_.Button5->click();
  EXPECT_EQ(outDir, QStringLiteral("[Eingabeverzeichnis]"));
  EXPECT_EQ(inDir, QStringLiteral("/music/in"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("settings.ini")));
}

TEST_F(TForm2Test, DownloadLinkOpensTheProjectPage) {
  const QString address = QString::fromLatin1(sonvia::kProjectAddress);
  EXPECT_EQ(dialog_.Label39->text(), address);
  // Emits the signal directly, so this covers what is connected to the link and not its mouse
  // handling.
  emit dialog_.Label39->clicked();
  ASSERT_EQ(scripted().shellOpens.size(), 1u);
  EXPECT_EQ(scripted().shellOpens[0].first, address);
  EXPECT_EQ(scripted().shellOpens[0].second, QString());
}

TEST_F(TForm2Test, SaveButtonSavesAndCloses) {
  const std::string path = dir_.File("settings.ini");
  dialog_.SetSettingsFile(path);
  // The dialog has to be visible first, or the later check that it is hidden would prove nothing
  // about closing.
  dialog_.show();
  dialog_.cbDeleteAfterConverting->setChecked(true);
  dialog_.BitBtn1->click();
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.result(), QDialog::Accepted);
  EXPECT_TRUE(scripted().messages.empty());
  // The line breaks on both sides match the whole line, so a longer key or a value such as 10
  // would not pass.
  EXPECT_NE(ReadText(path).find("\ncbDeleteAfterConverting=1\n"), std::string::npos);
}

TEST_F(TForm2Test, FailedSaveShowsErrorAndStaysOpen) {
  // The directory "gone" is never created, so the file cannot be opened for writing. The test
  // relies on saving not to create missing directories.
  const std::string path = dir_.File("gone/settings.ini");
  dialog_.SetSettingsFile(path);
  scripted().SetApplicationTitle(QStringLiteral("Sonvia"));
  dialog_.show();
  dialog_.BitBtn1->click();
  // Staying open keeps the user's choices on screen after the error, so they can try again or
  // cancel.
  EXPECT_TRUE(dialog_.isVisible());
  ASSERT_EQ(scripted().messages.size(), 1u);
  EXPECT_EQ(scripted().messages[0].text, QString::fromStdString("Unable to write to " + path));
  EXPECT_EQ(scripted().messages[0].caption, QStringLiteral("Sonvia"));
  EXPECT_EQ(scripted().messages[0].icon, sonvia::MessageIcon::Error);
  dialog_.hide();
}

TEST_F(TForm2Test, CancelClosesWithoutSaving) {
  const std::string path = dir_.File("settings.ini");
  dialog_.SetSettingsFile(path);
  dialog_.show();
  dialog_.cbMP3Bitrate->setCurrentIndex(5);
  dialog_.BitBtn2->click();
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.result(), QDialog::Rejected);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Cancelling writes no file, but it does not put the controls back either.
  EXPECT_EQ(dialog_.cbMP3Bitrate->currentIndex(), 5);  // in effect until the next load
}

// Index 5 is the MP2 page. The chosen page has to survive both closing and a load; since Cancel
// saves nothing, the file does not exist here and the load has to cope with that.
TEST_F(TForm2Test, StartsOnMp2TabAndKeepsTheLastOne) {
  EXPECT_EQ(dialog_.PageControl1->currentIndex(), 5);
  dialog_.show();
  dialog_.PageControl1->setCurrentIndex(2);
  dialog_.BitBtn2->click();
  sonvia::LoadSettings(dialog_, dir_.File("settings.ini"));
  dialog_.show();
  EXPECT_EQ(dialog_.PageControl1->currentIndex(), 2);
  dialog_.hide();
}

}  // namespace
