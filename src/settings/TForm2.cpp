/*
 * Builds the settings dialog, keeps its controls consistent and saves them. The constructor
 * creates the controls, fills the lists, connects the signals and then selects the first mode of
 * each group, in that order, because the selection relies on the connected handlers. From then on
 * mode groups enable or disable their dependent controls and sliders update their value labels,
 * whether the user or LoadSettings makes the change. BitBtn1Click writes the settings and closes
 * the dialog if that succeeds; BitBtn2Click closes it without writing.
 */
#include "TForm2.h"
#include "DesignFont.h"
#include "DesignStyle.h"

#include <QProxyStyle>
#include <QStyle>
#include <QTabBar>
#include <span>

#include "BitrateTables.h"
#include "Platform.h"
#include "ProjectInfo.h"
#include "SettingsIO.h"

using sonvia::platform;

namespace {

const QString kFolderPrompt = QStringLiteral("Bitte wählen Sie den Speicherort aus.");
const QString kBesideSource = QStringLiteral("[Eingabeverzeichnis]");

// The value 128 with the unit Kbit/s becomes "128 Kbit/s". Table order is item order, and the
// settings file stores the item's index, so reordering a table changes the meaning of existing
// files.
QStringList NumberItems(std::span<const int> values, const QString& unit) {
  QStringList items;
  for (int v : values)
    items << QStringLiteral("%1 %2").arg(v).arg(unit);
  return items;
}

QStringList BitrateItems() {
  return NumberItems(sonvia::kGeneralBitrates, QStringLiteral("Kbit/s"));
}

// The replaced entries need the table to keep 8, 128, 192 and 320 at positions 0, 11, 14 and 17.
// Position 11 is also what cbMP3Bitrate takes when its key is missing.
QStringList Mp3BitrateItems() {
  QStringList items = BitrateItems();
  items[0] = QStringLiteral("8 Kbit/s (schlechte Qualität, kleine Datei)");
  items[11] = QStringLiteral("128 Kbit/s (Standard)");
  items[14] = QStringLiteral("192 Kbit/s (empfohlen)");
  items[17] = QStringLiteral("320 Kbit/s (sehr gute Qualität, große Datei)");
  return items;
}

QStringList Mp2BitrateItems() {
  QStringList items = NumberItems(sonvia::kMp2Bitrates, QStringLiteral("Kbit/s"));
  // Position 9 matches the missing-key value of cbMP2ConstantBitrate in kSettings.
  items[9] = QStringLiteral("192 Kbit/s (Standard)");
  return items;
}

QStringList FrequencyItems() {
  QStringList items = NumberItems(sonvia::kFrequencies, QStringLiteral("Hz"));
  // Position 7 matches the missing-key value of the frequency settings in kSettings.
  items[7] = QStringLiteral("44100 Hz (Standard)");
  return items;
}

// Nine tabs in 457 pixels: little padding around each title.
class CompactTabStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_TabBarTabHSpace) return 4;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// A cancelled picker leaves the field as it was.
void PickFolderInto(QLineEdit& field) {
  const QString folder = platform().PickFolder(kFolderPrompt);
  if (!folder.isEmpty()) field.setText(folder);
}

void Fill(std::initializer_list<QComboBox*> lists, const QStringList& items) {
  for (QComboBox* list : lists)
    list->addItems(items);
}

}  // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setFont(sonvia::DesignFont());
  setupUi(this);
  setFixedSize(458, 457);
  for (QLabel* label : findChildren<QLabel*>()) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  auto* tabStyle = new CompactTabStyle;
  // setStyle does not take ownership, so the tab bar is made the parent and deletes the style with
  // itself.
  tabStyle->setParent(PageControl1->tabBar());
  PageControl1->tabBar()->setStyle(tabStyle);
  // More tabs than one row holds: the bar scrolls, and no title is shortened.
  PageControl1->setUsesScrollButtons(true);
  PageControl1->tabBar()->setElideMode(Qt::ElideNone);
  Label39->setText(QString::fromLatin1(sonvia::kProjectAddress));
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  FillItemLists();
  sonvia::ApplyDesignStyle(*this);
  Connect();
  // Every selector starts at its first item, and the controls in that item's state.
  for (RadioGroup* group : {rgMP3Mode, rgOGGMode, rgWMAMode, rgAACMode, rgMP2Mode, rgOpusMode}) {
    // A step from -1 to 0 emits clicked, which runs the connected handler and sets the dependent
    // controls.
    group->setItemIndex(0);
  }
  // A button checked in setupUi was checked before Connect, so GroupBox7 is set directly.
  rbNamingMaskClick();
}

// Items must be in place before settings are loaded, since SetList turns an index beyond the count
// into no selection. The counts have to agree with kControlRanges: 18 general bitrates, 14 for
// MP2, 9 frequencies and 2 channel choices.
void TForm2::FillItemLists() {
  cbMP3Bitrate->addItems(Mp3BitrateItems());
  Fill({cbMP3MaxVBRBitrate, cbOGGMinBitrate, cbOGGMaxBitrate, cbOGGConstantBitrate,
        cbWMAConstantBitrate, cbAACAverageBitrate},
       BitrateItems());
  Fill({cbMP3Frequency, cbOGGFrequency, cbWMAFrequency, cbAACFrequency, cbMP2Frequency},
       FrequencyItems());
  Fill({cbOGGChannels, cbMP2Channels},
       {QStringLiteral("Mono (einer)"), QStringLiteral("Stereo (zwei - Standard)")});
  cbMP2ConstantBitrate->addItems(Mp2BitrateItems());
}

void TForm2::Connect() {
  connect(rgMP3Mode, &RadioGroup::clicked, this, &TForm2::rgMP3ModeClick);
  connect(rgOGGMode, &RadioGroup::clicked, this, &TForm2::rgOGGModeClick);
  connect(rgWMAMode, &RadioGroup::clicked, this, &TForm2::rgWMAModeClick);
  connect(rgAACMode, &RadioGroup::clicked, this, &TForm2::rgAACModeClick);
  connect(rgMP2Mode, &RadioGroup::clicked, this, &TForm2::rgMP2ModeClick);
  for (QRadioButton* button : {rbNamingMask, rbNamingNoChange}) {
    connect(button, &QRadioButton::toggled, this, [this](bool checked) {
      // Switching toggles both buttons; reacting to the checked one handles it once.
      if (checked) rbNamingMaskClick();
    });
  }
  connect(JvxSlider1, &QSlider::valueChanged, this, &TForm2::JvxSlider1Change);
  connect(JvxSlider2, &QSlider::valueChanged, this, &TForm2::JvxSlider2Change);
  connect(JvxSlider3, &QSlider::valueChanged, this, &TForm2::JvxSlider3Change);
  connect(JvxSlider4, &QSlider::valueChanged, this, &TForm2::JvxSlider4Change);
  connect(JvxSlider5, &QSlider::valueChanged, this, &TForm2::JvxSlider5Change);
  ConnectTokenLabels();
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm2::Button5Click);
  connect(Label39, &LinkLabel::clicked, this, &TForm2::Label39Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
}

void TForm2::ConnectTokenLabels() {
  for (LinkLabel* label : {Label17, Label18, Label19, Label20, Label21, Label22}) {
    connect(label, &LinkLabel::clicked, this, [this, label] { Label17Click(label); });
  }
}

// A widget inside a disabled group stays disabled whatever its own flag says. The off list comes
// second, so it wins for a widget named in both.
void TForm2::Enable(std::initializer_list<QWidget*> on, std::initializer_list<QWidget*> off) {
  for (QWidget* w : on)
    w->setEnabled(true);
  for (QWidget* w : off)
    w->setEnabled(false);
}

void TForm2::rgMP3ModeClick() {
  // Index -1 matches no case and leaves the controls as they were.
  switch (rgMP3Mode->itemIndex()) {
    case 0:  // CBR
      Enable({cbMP3Bitrate}, {GroupBox1, GroupBox2});
      break;
    case 1:  // ABR
      Enable({GroupBox2}, {cbMP3Bitrate, GroupBox1});
      break;
    case 2:  // VBR
      Enable({GroupBox1}, {cbMP3Bitrate, GroupBox2});
      break;
  }
}

void TForm2::rgOGGModeClick() {
  switch (rgOGGMode->itemIndex()) {
    case 0:  // quality-based VBR
      // GroupBox3 is enabled again because CBR disables it. Its inner controls need setting too,
      // as their own disabled flags survive the group being enabled.
      Enable({GroupBox3, JvxSlider2}, {cbOGGMinBitrate, cbOGGMaxBitrate, GroupBox4});
      break;
    case 1:  // VBR between a minimum and a maximum
      Enable({GroupBox3, cbOGGMinBitrate, cbOGGMaxBitrate}, {JvxSlider2, GroupBox4});
      break;
    case 2:  // CBR; the controls inside GroupBox3 keep their own state
      Enable({GroupBox4}, {GroupBox3});
      break;
  }
}

void TForm2::rgWMAModeClick() {
  switch (rgWMAMode->itemIndex()) {
    case 0:
      Enable({GroupBox6}, {GroupBox5});
      break;
    case 1:
      Enable({GroupBox5}, {GroupBox6});
      break;
  }
}

void TForm2::rgAACModeClick() {
  switch (rgAACMode->itemIndex()) {
    case 0:
      Enable({GroupBox8}, {GroupBox9});
      break;
    case 1:
      Enable({GroupBox9}, {GroupBox8});
      break;
  }
}

void TForm2::rgMP2ModeClick() {
  switch (rgMP2Mode->itemIndex()) {
    case 0:
      Enable({GroupBox10}, {GroupBox11});
      break;
    case 1:
      Enable({GroupBox11}, {GroupBox10});
      break;
  }
}

void TForm2::rbNamingMaskClick() {
  // LoadSettings calls this as well, because both buttons can end up unchecked there, which the
  // connected lambda ignores; the group is then disabled.
  GroupBox7->setEnabled(rbNamingMask->isChecked());
}

void TForm2::JvxSlider1Change() {
  Label6->setText(QString::number(JvxSlider1->value()));
}

void TForm2::JvxSlider2Change() {
  // arg replaces %1 alone and the last % stays, so 40 shows as "40 %".
  Label15->setText(QStringLiteral("%1 %").arg(JvxSlider2->value()));
}

void TForm2::JvxSlider3Change() {
  Label27->setText(QStringLiteral("%1 %").arg(JvxSlider3->value()));
}

void TForm2::JvxSlider4Change() {
  Label30->setText(QString::number(JvxSlider4->value()));
}

void TForm2::JvxSlider5Change() {
  Label42->setText(QStringLiteral("%1 %").arg(JvxSlider5->value()));
}

void TForm2::Label17Click(QLabel* sender) {
  // Inserts at the cursor and replaces a selection; the labels take no focus, so both are still as
  // the user left them.
  NamingMask->insert(sender->text());
}

void TForm2::Button1Click() {
  PickFolderInto(*DefaultOutDir);
}

void TForm2::Button2Click() {
  DefaultOutDir->setText(kBesideSource);
}

void TForm2::Button3Click() {
  // The callback is optional and gets the text now in the field, saved or not.
  if (onApplyOutDir) onApplyOutDir(DefaultOutDir->text());
}

void TForm2::Button4Click() {
  PickFolderInto(*DefaultInDir);
}

void TForm2::Button5Click() {
  if (onApplyInDir) onApplyInDir(DefaultInDir->text());
}

void TForm2::Label39Click() {
  // A page that cannot be opened is the desktop's to report; the dialog shows nothing.
  static_cast<void>(platform().ShellOpen(Label39->text(), QString()));
}

void TForm2::BitBtn1Click() {
  // Runs first so that changes it makes to the controls are still saved.
  if (onBeforeSave) onBeforeSave();
  if (auto error = sonvia::SaveSettings(*this, settingsFile_)) {
    platform().ShowMessage(QString::fromStdString(*error), platform().ApplicationTitle(),
                           sonvia::MessageIcon::Error);
    return;
  }
  accept();
}

void TForm2::BitBtn2Click() {
  // The controls keep their edits; LoadSettings is what brings the stored values back.
  reject();
}
