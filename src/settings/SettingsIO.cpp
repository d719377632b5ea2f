/*
 * Moves settings between the ini file and the dialog's controls. Both directions walk kSettings,
 * kAdvancedSettings and kFormatSettings, find each control by using the setting's key as object
 * name, and let the setting's kind and the control's real type decide how the value is read or
 * set. Loading goes through the controls' ordinary setters, so their change signals update the
 * dialog. Saving hands the values to an IniFile and ends with its Save, whose error text
 * BitBtn1Click shows.
 */
#include "SettingsIO.h"

#include <QDir>
#include <QFileInfo>

#include "AdvancedSettings.h"
#include "FormatSettings.h"
#include "IniFile.h"
#include "SettingsTable.h"
#include "StandardSpinBox.h"
#include "TForm2.h"

namespace sonvia {
namespace {

QWidget* ControlOf(TForm2& dialog, const Setting& setting) {
  // The search covers nested children; a key without a control gives null, and the callers skip
  // that setting. The length is passed because a string_view need not end in a zero byte.
  return dialog.findChild<QWidget*>(QString::fromLatin1(setting.key.data(), setting.key.size()));
}

std::string DefaultText(const Setting& setting) {
  if (setting.defaultIsHomeFolder) return QDir::homePath().toStdString();
  return std::string(setting.defaultText);
}

// Checking a naming button unchecks its partner; unchecking one leaves the other as it is.
void SetRadioButton(QRadioButton* button, bool checked) {
  if (checked) {
    button->setChecked(true);
    return;
  }
  // A checked exclusive button ignores setChecked(false), so exclusivity is lifted for this one
  // call.
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(true);
}

void SetList(QComboBox* list, int index) {
  // A list of 5 items takes 0 to 4; a stored 5 or -3 leaves it without a selection.
  list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void LoadFlag(QWidget* control, bool value) {
  if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(value);
  if (auto* button = qobject_cast<QRadioButton*>(control)) SetRadioButton(button, value);
}

void LoadNumber(QWidget* control, int value) {
  // At most one of these casts succeeds. The group, slider and spin box limit the value to their
  // own range; the list needs SetList for that.
  if (auto* group = qobject_cast<RadioGroup*>(control)) group->setItemIndex(value);
  if (auto* list = qobject_cast<QComboBox*>(control)) SetList(list, value);
  if (auto* slider = qobject_cast<QSlider*>(control)) slider->setValue(value);
  if (auto* spin = qobject_cast<QSpinBox*>(control)) spin->setValue(value);
}

// A missing key gives the setting's standard value; a stored one is read with the older default.
int ReadNumber(const IniFile& ini, const Setting& s) {
  // For seMP3AverageBitrate a missing key gives 128, while a stored abc gives 0, which setValue
  // raises to the spin box's minimum.
  if (!ini.HasKey(s.section, s.key)) return s.missingNumber;
  return ini.ReadInteger(s.section, s.key, s.malformedNumber);
}

void LoadSetting(QWidget* control, const IniFile& ini, const Setting& s) {
  switch (s.kind) {
    case SettingKind::Bool:
      LoadFlag(control, ReadNumber(ini, s) != 0);
      break;
    case SettingKind::Integer:
      LoadNumber(control, ReadNumber(ini, s));
      break;
    case SettingKind::Text:
      if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(QString::fromStdString(ini.ReadString(s.section, s.key, DefaultText(s))));
      }
      break;
  }
}

bool FlagOf(QWidget* control) {
  // Covers check boxes and radio buttons, which share this base class.
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->isChecked();
  return false;
}

int NumberOf(QWidget* control) {
  if (auto* group = qobject_cast<RadioGroup*>(control)) return group->itemIndex();
  if (auto* list = qobject_cast<QComboBox*>(control)) return list->currentIndex();
  if (auto* slider = qobject_cast<QSlider*>(control)) return slider->value();
  if (auto* spin = qobject_cast<QSpinBox*>(control)) {
    // What the field shows; "128 (Standard)" counts as 128, a field without a number as the
    // minimum.
    bool ok = false;
    const int value = StandardSpinBox::LeadingNumber(spin->cleanText(), &ok);
    return ok ? value : spin->minimum();
  }
  return 0;
}

void SaveSetting(QWidget* control, IniFile& ini, const Setting& s) {
  switch (s.kind) {
    case SettingKind::Bool:
      ini.WriteBool(s.section, s.key, FlagOf(control));
      break;
    case SettingKind::Integer:
      ini.WriteInteger(s.section, s.key, NumberOf(control));
      break;
    case SettingKind::Text:
      if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        ini.WriteString(s.section, s.key, edit->text().toStdString());
      }
      break;
  }
}

}  // namespace

// A value equal to the current one emits no signal, so handlers run for changed controls; the
// TForm2 constructor has already matched the dependent controls to each group's first item.
void LoadSettings(TForm2& dialog, const std::string& iniPath) {
  const IniFile ini(iniPath);
  for (const Setting& setting : kSettings) {
    if (QWidget* control = ControlOf(dialog, setting)) LoadSetting(control, ini, setting);
  }
  for (const Setting& setting : kAdvancedSettings) {
    if (QWidget* control = ControlOf(dialog, setting)) LoadSetting(control, ini, setting);
  }
  for (const Setting& setting : kFormatSettings) {
    if (QWidget* control = ControlOf(dialog, setting)) LoadSetting(control, ini, setting);
  }
  // Both naming buttons may end up unchecked; the mask group then follows the mask button too.
  dialog.rbNamingMaskClick();
}

std::optional<std::string> SaveSettings(TForm2& dialog, const std::string& iniPath) {
  IniFile ini(iniPath);
  for (const Setting& setting : kSettings) {
    if (QWidget* control = ControlOf(dialog, setting)) SaveSetting(control, ini, setting);
  }
  for (const Setting& setting : kAdvancedSettings) {
    if (QWidget* control = ControlOf(dialog, setting)) SaveSetting(control, ini, setting);
  }
  for (const Setting& setting : kFormatSettings) {
    if (QWidget* control = ControlOf(dialog, setting)) SaveSetting(control, ini, setting);
  }
  return ini.Save();
}

}  // namespace sonvia
