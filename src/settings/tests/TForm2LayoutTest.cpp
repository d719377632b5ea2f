/*
 * Checks how the settings dialog looks right after construction. A table of expected controls
 * feeds one parameterised test that finds each control by object name and compares its class,
 * parent, corner, size and text. Separate tests cover what a table row cannot hold: the window and
 * its tabs, the items of lists and radio groups, number ranges and the look of link labels. Tests
 * build their own TForm2 and never show it, so no state passes from one to the next. Qt needs a
 * QApplication to exist before any of these widgets is created.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QRect>
#include <string>

#include "TForm2.h"

namespace {

// One row of the expected layout. The name serves both as the Qt object name to look up and as the
// test's name suffix, so it must be unique in the table and hold just letters, digits and
// underscores, which gtest demands of such names.
struct Place {
  const char* name;
  // Class name as Qt's meta-object system knows it. It is matched with inherits(), so a subclass
  // of the named class passes too.
  const char* kind;
  // Object name of the direct parent, not of some outer ancestor. The forms "tab0", "tab1" and so
  // on are resolved by index instead, counting from zero.
  const char* parent;
  // The four numbers are x, y, width and height, relative to the parent. Width and height are
  // skipped independently: {8, 32, 153, 0} checks the corner (8, 32) and the width 153 but accepts
  // whatever height the control has.
  QRect rect;  // width 0: not fixed by the design, only the corner is checked
  // UTF-8 text to compare with what TextOf returns. For edits, combo boxes, sliders and spin boxes
  // TextOf has no case and returns an empty string, so their rows hold "" and say nothing about
  // the content.
  const char* text;
};
// gtest finds this by argument lookup, so it has to stay in the namespace of Place. Without it a
// failing parameter would be printed as raw bytes.
void PrintTo(const Place& p, std::ostream* os) {
  *os << p.name;
}

// Reads the caption through the first base class that fits: QAbstractButton covers push buttons,
// check boxes and radio buttons, QLabel covers link labels, QGroupBox gives its title. The
// RadioGroup rows expect "Modus", so they pass through one of these casts as well. Other widgets
// yield a null QString, which compares equal to an empty one.
QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return QString();
}

// Pages are the tab control's pages; "tabN" names the N-th.
const Place kPlaces[] = {
    {"PageControl1", "QTabWidget", "TForm2", {0, 0, 457, 407}, ""},
    {"BitBtn2", "QPushButton", "TForm2", {8, 416, 193, 33}, "Abbrechen"},
    {"BitBtn1", "QPushButton", "TForm2", {208, 416, 241, 33}, "Übernehmen"},
    // Allgemein
    {"cbDeleteAfterConverting",
     "QCheckBox",
     "tab0",
     {16, 16, 369, 17},
     "Quelldateien nach der Konvertierung von der Festplatte löschen."},
    {"cbPromptOnReplace",
     "QCheckBox",
     "tab0",
     {16, 40, 369, 17},
     "Fragen, ob eine Datei mit gleichem Namen überschrieben werden soll."},
    {"Label35", "QLabel", "tab0", {16, 64, 0, 0}, "Standardausgabeverzeichnis:"},
    {"DefaultOutDir", "QLineEdit", "tab0", {16, 80, 361, 21}, ""},
    {"Button1", "QPushButton", "tab0", {16, 104, 113, 25}, "Durchsuchen"},
    {"Button2", "QPushButton", "tab0", {136, 104, 113, 25}, "Eingabeverzeichnis"},
    {"Button3", "QPushButton", "tab0", {256, 104, 121, 25}, "Übernehmen"},
    {"Label36", "QLabel", "tab0", {16, 136, 0, 0}, "Standardeingabeverzeichnis:"},
    {"DefaultInDir", "QLineEdit", "tab0", {16, 152, 361, 21}, ""},
    {"Button4", "QPushButton", "tab0", {16, 176, 177, 25}, "Durchsuchen"},
    {"Button5", "QPushButton", "tab0", {200, 176, 177, 25}, "Übernehmen"},
    {"rbNamingNoChange",
     "QRadioButton",
     "tab0",
     {24, 208, 353, 17},
     "Ausgabedateien wie die Quelldateien benennen."},
    {"rbNamingMask",
     "QRadioButton",
     "tab0",
     {24, 232, 273, 17},
     "Ausgabedateien anhand dieser Maske benennnen."},
    {"GroupBox7", "QGroupBox", "tab0", {16, 232, 369, 137}, "Namensgebung"},
    {"NamingMask", "QLineEdit", "GroupBox7", {16, 28, 337, 21}, ""},
    {"Label16", "QLabel", "GroupBox7", {16, 60, 0, 0}, "Maske zur Bennenung der Ausgabeateien:"},
    {"Label17", "LinkLabel", "GroupBox7", {16, 76, 0, 0}, "[Interpret]"},
    {"Label18", "LinkLabel", "GroupBox7", {88, 76, 0, 0}, "[Titel]"},
    {"Label19", "LinkLabel", "GroupBox7", {136, 76, 0, 0}, "[Album]"},
    {"Label20", "LinkLabel", "GroupBox7", {192, 76, 0, 0}, "[Jahr]"},
    {"Label21", "LinkLabel", "GroupBox7", {240, 76, 0, 0}, "[Genre]"},
    {"Label22", "LinkLabel", "GroupBox7", {296, 76, 0, 0}, "[Track-Nr]"},
    {"cbWarnIfLessInfo",
     "QCheckBox",
     "GroupBox7",
     {16, 96, 337, 33},
     "Warnen, wenn zu wenige Informationen vorhanden sind, um die Datei ausreichend gut nach "
     "Tags zu benennen."},
    // MP3-Format
    {"Label4", "QLabel", "tab1", {8, 16, 0, 0}, "Kanäle:"},
    {"cbMP3Channels", "QComboBox", "tab1", {8, 32, 153, 0}, ""},
    {"Label3", "QLabel", "tab1", {8, 72, 0, 0}, "Frequenz:"},
    {"cbMP3Frequency", "QComboBox", "tab1", {8, 88, 153, 0}, ""},
    {"rgMP3Mode", "RadioGroup", "tab1", {192, 16, 201, 97}, "Modus"},
    {"Label1", "QLabel", "tab1", {8, 128, 0, 0}, "(konstante) Bitrate:"},
    {"cbMP3Bitrate", "QComboBox", "tab1", {8, 144, 233, 0}, ""},
    {"Label2", "QLabel", "tab1", {256, 128, 0, 0}, "Encoder-Qualität:"},
    {"cbMP3Quality", "QComboBox", "tab1", {256, 144, 137, 0}, ""},
    {"GroupBox1", "QGroupBox", "tab1", {8, 184, 385, 113}, "VBR - Einstellungen"},
    {"Label5", "QLabel", "GroupBox1", {16, 24, 0, 0}, "VBR-Qualität:"},
    {"JvxSlider1", "QSlider", "GroupBox1", {104, 16, 217, 33}, ""},
    {"Label6", "QLabel", "GroupBox1", {336, 24, 0, 0}, "4"},
    {"Label7", "QLabel", "GroupBox1", {16, 56, 0, 0}, "Max. Bitrate:"},
    {"cbMP3MaxVBRBitrate", "QComboBox", "GroupBox1", {16, 72, 145, 0}, ""},
    {"Label34",
     "QLabel",
     "GroupBox1",
     {200, 56, 153, 41},
     "0: Hohe Qualität, große Datei 9: Geringe Qualität, kleine Datei Standard: 4"},
    {"GroupBox2", "QGroupBox", "tab1", {8, 304, 385, 65}, "ABR - Einstellungen"},
    {"Label8", "QLabel", "GroupBox2", {16, 24, 0, 0}, "Duschnittliche Bitrate:"},
    {"seMP3AverageBitrate", "QSpinBox", "GroupBox2", {144, 24, 65, 22}, ""},
    {"Label33", "QLabel", "GroupBox2", {216, 24, 0, 0}, "KBit/sek"},
    // OGG-Vorbis-Format
    {"rgOGGMode", "RadioGroup", "tab2", {8, 8, 385, 73}, "Modus"},
    {"Label10", "QLabel", "tab2", {8, 88, 0, 0}, "Kanäle:"},
    {"cbOGGChannels", "QComboBox", "tab2", {8, 104, 161, 0}, ""},
    {"Label9", "QLabel", "tab2", {200, 88, 0, 0}, "Frequenz:"},
    {"cbOGGFrequency", "QComboBox", "tab2", {200, 104, 161, 0}, ""},
    {"GroupBox3", "QGroupBox", "tab2", {8, 136, 385, 145}, "Variable Bitrate"},
    {"Label11",
     "QLabel",
     "GroupBox3",
     {8, 24, 361, 0},
     "Qualität:                 (0: schnellste Geschw.  100: beste Qualität)"},
    {"JvxSlider2", "QSlider", "GroupBox3", {8, 40, 313, 33}, ""},
    {"Label15", "QLabel", "GroupBox3", {328, 48, 0, 0}, "40 %"},
    {"Label12", "QLabel", "GroupBox3", {8, 80, 0, 0}, "Min. Bitrate:"},
    {"cbOGGMinBitrate", "QComboBox", "GroupBox3", {8, 104, 153, 0}, ""},
    {"Label13", "QLabel", "GroupBox3", {192, 80, 0, 0}, "Max. Bitrate:"},
    {"cbOGGMaxBitrate", "QComboBox", "GroupBox3", {192, 104, 153, 0}, ""},
    {"GroupBox4", "QGroupBox", "tab2", {8, 288, 385, 81}, "Konstante Bitrate"},
    {"Label14", "QLabel", "GroupBox4", {16, 36, 0, 0}, "Bitrate:"},
    {"cbOGGConstantBitrate", "QComboBox", "GroupBox4", {120, 36, 153, 0}, ""},
    // WMA-Format
    {"rgWMAMode", "RadioGroup", "tab3", {8, 8, 385, 65}, "Modus"},
    {"Label23", "QLabel", "tab3", {8, 88, 0, 0}, "Kanäle:"},
    {"cbWMAChannels", "QComboBox", "tab3", {8, 104, 161, 0}, ""},
    {"Label24", "QLabel", "tab3", {200, 88, 0, 0}, "Frequenz:"},
    {"cbWMAFrequency", "QComboBox", "tab3", {200, 104, 161, 0}, ""},
    {"GroupBox5", "QGroupBox", "tab3", {8, 144, 385, 89}, "Variable Bitrate"},
    {"Label26",
     "QLabel",
     "GroupBox5",
     {24, 20, 0, 0},
     "Qualität:   (in Prozent - 100%: beste Qualität)"},
    {"Label27", "QLabel", "GroupBox5", {312, 20, 0, 0}, "0 %"},
    {"JvxSlider3", "QSlider", "GroupBox5", {8, 40, 369, 40}, ""},
    {"GroupBox6", "QGroupBox", "tab3", {8, 248, 385, 81}, "Konstante Bitrate"},
    {"Label25", "QLabel", "GroupBox6", {24, 36, 0, 0}, "Bitrate:"},
    {"cbWMAConstantBitrate", "QComboBox", "GroupBox6", {96, 36, 161, 0}, ""},
    {"Label38", "QLabel", "tab3", {8, 336, 0, 0}, "Achtung:"},
    {"Label37",
     "QLabel",
     "tab3",
     {64, 336, 321, 17},
     "Für das WMA-Format wird Windows Media 9 benötigt. Download:"},
    {"Label39", "LinkLabel", "tab3", {64, 352, 313, 13}, "https://sonvia.example.org/"},
    // AAC-Format
    {"rgAACMode", "RadioGroup", "tab4", {8, 8, 385, 65}, "Modus"},
    {"Label32", "QLabel", "tab4", {8, 80, 0, 0}, "Ausgabe-Format:"},
    {"cbAACOutFormat", "QComboBox", "tab4", {8, 96, 193, 0}, ""},
    {"Label28", "QLabel", "tab4", {224, 80, 0, 0}, "Frequenz:"},
    {"cbAACFrequency", "QComboBox", "tab4", {224, 96, 161, 0}, ""},
    {"GroupBox8", "QGroupBox", "tab4", {8, 144, 385, 113}, "Variable Bitrate"},
    {"Label29",
     "QLabel",
     "GroupBox8",
     {8, 20, 369, 0},
     "Qualität:   10 - Schlechteste Qualität   500 - Beste Qualität   Standard: 100)"},
    {"JvxSlider4", "QSlider", "GroupBox8", {8, 40, 369, 40}, ""},
    {"Label30", "QLabel", "GroupBox8", {16, 84, 0, 0}, "100"},
    {"GroupBox9", "QGroupBox", "tab4", {8, 264, 385, 81}, "Durchschnittliche feste Bitrate"},
    {"Label31", "QLabel", "GroupBox9", {16, 28, 0, 0}, "Bitrate:"},
    {"cbAACAverageBitrate", "QComboBox", "GroupBox9", {96, 28, 161, 0}, ""},
    // MP2-Format
    {"rgMP2Mode", "RadioGroup", "tab5", {8, 8, 385, 65}, "Modus"},
    {"Label43", "QLabel", "tab5", {8, 88, 0, 0}, "Kanäle:"},
    {"cbMP2Channels", "QComboBox", "tab5", {8, 104, 161, 0}, ""},
    {"Label44", "QLabel", "tab5", {200, 88, 0, 0}, "Frequenz:"},
    {"cbMP2Frequency", "QComboBox", "tab5", {200, 104, 161, 0}, ""},
    {"GroupBox11", "QGroupBox", "tab5", {8, 144, 385, 89}, "Variable Bitrate"},
    {"Label41", "QLabel", "GroupBox11", {24, 20, 0, 0}, "Qualität:"},
    {"Label42", "QLabel", "GroupBox11", {152, 20, 0, 0}, "0 %"},
    {"JvxSlider5", "QSlider", "GroupBox11", {8, 40, 369, 40}, ""},
    {"GroupBox10", "QGroupBox", "tab5", {8, 256, 385, 81}, "Konstante Bitrate"},
    {"Label40", "QLabel", "GroupBox10", {16, 36, 0, 0}, "Bitrate:"},
    {"cbMP2ConstantBitrate", "QComboBox", "GroupBox10", {120, 36, 153, 0}, ""},
    // FLAC-Format
    {"LabelFLACLevel", "QLabel", "tab6", {8, 16, 0, 0}, "Kompressionsstufe:"},
    {"cbFLACLevel", "QComboBox", "tab6", {8, 32, 193, 0}, ""},
    // Opus-Format
    {"rgOpusMode", "RadioGroup", "tab7", {8, 8, 385, 73}, "Modus"},
    {"LabelOpusBitrate", "QLabel", "tab7", {8, 96, 0, 0}, "Bitrate:"},
    {"seOpusBitrate", "StandardSpinBox", "tab7", {8, 112, 121, 22}, ""},
    {"LabelOpusUnit", "QLabel", "tab7", {136, 116, 0, 0}, "KBit/sek (6 bis 256)"},
};

// gtest creates a new fixture, and with it a new dialog, for each row of the table, so a row sees
// the state left by the constructor and not the effects of another row.
class LayoutTest : public ::testing::TestWithParam<Place> {
 protected:
  // Not shown in this suite, so pos(), width() and height() report the geometry set during
  // construction.
  TForm2 dialog_;
};

// Takes one row from lookup to text. The two ASSERTs guard pointers that later lines dereference;
// the EXPECTs let one run report all the differences of a control together.
TEST_P(LayoutTest, ControlHasItsKindPlaceAndText) {
  const Place& p = GetParam();
  // The search goes through the whole widget tree, so a row need not say how deep the control
  // lies. It returns one match, so object names should be unique within the dialog; the parent
  // check below would expose a namesake in another group.
  auto* w = dialog_.findChild<QWidget*>(QString::fromLatin1(p.name));
  ASSERT_NE(w, nullptr) << p.name;
  EXPECT_TRUE(w->inherits(p.kind)) << p.name << " is " << w->metaObject()->className();
  std::string parent = p.parent;
  if (parent.starts_with("tab")) {
    // Pages are compared by pointer, so they need no object name. For "tab3", substr(3) leaves "3"
    // and the parent must be widget(3), the WMA page. Digits must follow "tab", since stoi throws
    // otherwise, and no named parent in the table may begin with "tab".
    EXPECT_EQ(w->parentWidget(), dialog_.PageControl1->widget(std::stoi(parent.substr(3))));
  } else {
    ASSERT_NE(w->parentWidget(), nullptr);
    EXPECT_EQ(w->parentWidget()->objectName().toStdString(), parent) << p.name;
  }
  // pos() is relative to the parent widget, as are the table's coordinates: a control inside
  // GroupBox7 is measured from that group's corner, not from the page's.
  EXPECT_EQ(w->pos(), p.rect.topLeft()) << p.name;
  // A zero leaves the dimension to font and style, which differ between platforms. Label35 with
  // {16, 64, 0, 0} is checked for its corner alone.
  if (p.rect.width() > 0) {
    EXPECT_EQ(w->width(), p.rect.width()) << p.name;
  }
  if (p.rect.height() > 0) {
    EXPECT_EQ(w->height(), p.rect.height()) << p.name;
  }
  // The literals hold umlauts as UTF-8, so fromUtf8 is needed here; fromLatin1 would turn each
  // umlaut into two characters.
  EXPECT_EQ(TextOf(w), QString::fromUtf8(p.text)) << p.name;
}

// The generator names each test after its control, so a failure reads as
// AllControls/LayoutTest.ControlHasItsKindPlaceAndText/BitBtn1 instead of ending in an index that
// shifts when a row is inserted.
INSTANTIATE_TEST_SUITE_P(AllControls, LayoutTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& p) { return std::string(p.param.name); });

// The closing check concerns stacking order. Point (40, 236) lies both in rbNamingMask, at (24,
// 232) and 273 by 17, and in GroupBox7, at (16, 232) and 369 by 137. childAt returns the topmost
// child there, so the button has to lie above the group; underneath, it would not receive the
// user's clicks.
TEST(TForm2WindowTest, FixedWindowWithTheSixTabsTheNewFormatsThenErweitert) {
  TForm2 dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Einstellungen"));
  EXPECT_EQ(dialog.size(), QSize(458, 457));
  // Equal minimum and maximum sizes are what stop the user from resizing the window.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  // The order fixes the page numbers behind "tabN" in kPlaces: "tab1" is MP3-Format and "tab7" is
  // Opus-Format. A page inserted in the middle shifts the rows of the pages after it.
  const QStringList tabs = {"Allgemein",   "MP3-Format",  "OGG-Vorbis-Format",
                            "WMA-Format",  "AAC-Format",  "MP2-Format",
                            "FLAC-Format", "Opus-Format", "Erweitert"};
  ASSERT_EQ(dialog.PageControl1->count(), tabs.size());
  for (int i = 0; i < tabs.size(); ++i)
    EXPECT_EQ(dialog.PageControl1->tabText(i), tabs[i]);
  // The default button is the one Enter triggers in a dialog, so Enter applies the settings rather
  // than cancelling.
  EXPECT_TRUE(dialog.BitBtn1->isDefault());
  EXPECT_TRUE(dialog.BitBtn1->font().bold());
  EXPECT_TRUE(dialog.Label38->font().bold());
  EXPECT_FALSE(dialog.cbPromptOnReplace->isEnabled());
  // The mask button lies over the group's caption.
  EXPECT_EQ(dialog.rbNamingMask->parentWidget()->childAt(QPoint(40, 236)), dialog.rbNamingMask);
}

// Copies the item texts in display order; an empty list gives an empty result. Comparing the whole
// result catches an item that is added, dropped or moved, not just one that is renamed.
QStringList Items(QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i)
    items << list->itemText(i);
  return items;
}

TEST(TForm2WindowTest, ListsHoldTheirItems) {
  TForm2 dialog;
  // The 18 plain bitrates shared by six lists. The MP3 list below is derived from them by index,
  // so a change of order here also moves the entries replaced there.
  const QStringList bitrates = {
      "8 Kbit/s",   "16 Kbit/s",  "24 Kbit/s",  "32 Kbit/s",  "40 Kbit/s",  "48 Kbit/s",
      "56 Kbit/s",  "64 Kbit/s",  "80 Kbit/s",  "96 Kbit/s",  "112 Kbit/s", "128 Kbit/s",
      "144 Kbit/s", "160 Kbit/s", "192 Kbit/s", "224 Kbit/s", "256 Kbit/s", "320 Kbit/s"};
  for (QComboBox* list :
       {dialog.cbMP3MaxVBRBitrate, dialog.cbOGGMinBitrate, dialog.cbOGGMaxBitrate,
        dialog.cbOGGConstantBitrate, dialog.cbWMAConstantBitrate, dialog.cbAACAverageBitrate}) {
    EXPECT_EQ(Items(list), bitrates) << list->objectName().toStdString();
  }
  // The assignments change this copy and leave bitrates as it was. The MP3 list has the same 18
  // steps with remarks on four of them: index 0 is 8, 11 is 128, 14 is 192 and 17 is 320 Kbit/s.
  QStringList mp3 = bitrates;
  mp3[0] = QStringLiteral("8 Kbit/s (schlechte Qualität, kleine Datei)");
  mp3[11] = QStringLiteral("128 Kbit/s (Standard)");
  mp3[14] = QStringLiteral("192 Kbit/s (empfohlen)");
  mp3[17] = QStringLiteral("320 Kbit/s (sehr gute Qualität, große Datei)");
  EXPECT_EQ(Items(dialog.cbMP3Bitrate), mp3);
  const QStringList frequencies = {"8000 Hz",  "11025 Hz", "12000 Hz", "16000 Hz",
                                   "22050 Hz", "24000 Hz", "32000 Hz", "44100 Hz (Standard)",
                                   "48000 Hz"};
  for (QComboBox* list : {dialog.cbMP3Frequency, dialog.cbOGGFrequency, dialog.cbWMAFrequency,
                          dialog.cbAACFrequency, dialog.cbMP2Frequency}) {
    EXPECT_EQ(Items(list), frequencies) << list->objectName().toStdString();
    // These lists sit directly on their pages, not in a mode's group box, so their disabled state
    // does not come from a group that the current mode has switched off.
    EXPECT_FALSE(list->isEnabled());
  }
  const QStringList twoChannels = {"Mono (einer)", "Stereo (zwei - Standard)"};
  EXPECT_EQ(Items(dialog.cbOGGChannels), twoChannels);
  EXPECT_EQ(Items(dialog.cbMP2Channels), twoChannels);
  EXPECT_EQ(Items(dialog.cbMP3Channels),
            QStringList({"Mono (einer)", "Stereo (zwei - Standard)", "Joint Stereo",
                         "Forced Joint Stereo", "Dual Channels"}));
  // Each item stands at the index equal to its leading number, so item 5 is "5 (Standard)". A new
  // item in the middle would break that match.
  EXPECT_EQ(Items(dialog.cbMP3Quality),
            QStringList({"0 (Beste Qualität)", "1", "2 (Empfohlen)", "3", "4", "5 (Standard)", "6",
                         "7", "8", "9 (Schnellste Geschw.)"}));
  EXPECT_EQ(Items(dialog.cbWMAChannels),
            QStringList({"Mono (einer)", "Stereo (zwei - Standard)", "5.1 Surround (sechs)"}));
  EXPECT_EQ(Items(dialog.cbAACOutFormat),
            QStringList({".aac (ADTS-Header - keine Tags)", ".mp4 (MP4-Header - Tag-Support)",
                         ".m4a", ".m4b"}));
  // The MP2 list is written out because it is not the common one: it lacks 8, 16, 24, 40 and 144
  // Kbit/s and goes on to 384, which makes 14 items.
  EXPECT_EQ(
      Items(dialog.cbMP2ConstantBitrate),
      QStringList({"32 Kbit/s", "48 Kbit/s", "56 Kbit/s", "64 Kbit/s", "80 Kbit/s", "96 Kbit/s",
                   "112 Kbit/s", "128 Kbit/s", "160 Kbit/s", "192 Kbit/s (Standard)", "224 Kbit/s",
                   "256 Kbit/s", "320 Kbit/s", "384 Kbit/s"}));
}

TEST(TForm2WindowTest, RadioGroupsSlidersAndSpinHoldTheirRanges) {
  TForm2 dialog;
  // The position of an item is its itemIndex, by which the mode tests in TForm2Test.cpp select it:
  // for MP3, 0 is CBR, 1 is ABR and 2 is VBR.
  EXPECT_EQ(dialog.rgMP3Mode->items(),
            QStringList({"CBR (Konstante Bitrate - Standard)", "ABR (Durschnitts Bitrate)",
                         "VBR (Variable Bitrate)"}));
  EXPECT_EQ(dialog.rgOGGMode->items(),
            QStringList({"Q-VBR (Qualität bei variabler Bitrate - Standard)",
                         "MM-VBR (Variable Bitrate mit Max. & Min. Wert)", "CBR (Feste Bitrate)"}));
  // The order differs between groups: WMA and MP2 begin with CBR, while AAC and Opus begin with
  // VBR. An index therefore means nothing without its group.
  EXPECT_EQ(dialog.rgWMAMode->items(),
            QStringList({"CBR (Konstante Bitrate)", "VBR (Variable Bitrate - nur 44.1 kHz)"}));
  EXPECT_EQ(dialog.rgAACMode->items(),
            QStringList({"VBR (Variable Bitrate - Standard)", "ABR (Durschnittliche Bitrate)"}));
  EXPECT_EQ(dialog.rgMP2Mode->items(),
            QStringList({"CBR (Konstante Bitrate)", "VBR (Variable Bitrate)"}));
  EXPECT_EQ(dialog.rgOpusMode->items(),
            QStringList({"VBR (Variable Bitrate - Standard)", "CVBR (Begrenzt variable Bitrate)",
                         "CBR (Konstante Bitrate)"}));
  // Pairs a slider with both its limits, so that one loop can check sliders of different scales.
  struct Range {
    QSlider* slider;
    int min, max;
  };
  for (const Range& r : {Range{dialog.JvxSlider1, 0, 9}, Range{dialog.JvxSlider2, 0, 100},
                         Range{dialog.JvxSlider3, 0, 100}, Range{dialog.JvxSlider4, 10, 500},
                         Range{dialog.JvxSlider5, 1, 99}}) {
    // The object name goes into the message because all five sliders fail on the same source line.
    EXPECT_EQ(r.slider->minimum(), r.min) << r.slider->objectName().toStdString();
    EXPECT_EQ(r.slider->maximum(), r.max) << r.slider->objectName().toStdString();
  }
  EXPECT_EQ(dialog.seMP3AverageBitrate->minimum(), 4);
  EXPECT_EQ(dialog.seMP3AverageBitrate->maximum(), 320);
  // LabelOpusUnit in kPlaces shows the text "6 bis 256", so these limits and that label have to
  // change together.
  EXPECT_EQ(dialog.seOpusBitrate->minimum(), 6);
  EXPECT_EQ(dialog.seOpusBitrate->maximum(), 256);
}

// Checks a sample of the link labels: the first and last mask tokens and the download link.
TEST(TForm2WindowTest, LinkLabelsLookLikeLinks) {
  TForm2 dialog;
  // The casts give the braced list a single element type, QLabel*, which is enough for the
  // properties read here.
  for (QLabel* link : {static_cast<QLabel*>(dialog.Label17), static_cast<QLabel*>(dialog.Label22),
                       static_cast<QLabel*>(dialog.Label39)}) {
    EXPECT_TRUE(link->font().underline());
    // WindowText is the palette role a QLabel paints its text with, so this is the colour the user
    // sees.
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // A click on a token label must not take the focus from NamingMask, because the token goes to
    // that edit's caret or over its selection.
    EXPECT_EQ(link->focusPolicy(), Qt::NoFocus);
  }
}

}  // namespace
