#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <initializer_list>
#include <string>

#include "ui_TForm2.h"

// The settings dialog ("Einstellungen"). Its controls, named as in the layout (TForm2.ui), hold
// the live settings that the main window and the conversions read.
class TForm2 : public QDialog, public Ui_TForm2 {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  // The file "Übernehmen" saves to.
  void SetSettingsFile(const std::string& path) { settingsFile_ = path; }
  const std::string& SettingsFile() const { return settingsFile_; }

  // Set by the main window: its output folder and its file dialog's initial folder.
  std::function<void(const QString&)> onApplyOutDir;
  std::function<void(const QString&)> onApplyInDir;
  // Set by the main window: runs before "Übernehmen" saves (makes a settings folder of its own).
  std::function<void()> onBeforeSave;

  // Mode rules: enable the controls of the chosen mode, disable the others.
  void rgMP3ModeClick();
  void rgOGGModeClick();
  void rgWMAModeClick();
  void rgAACModeClick();
  void rgMP2ModeClick();
  // Naming rule: the mask group is usable only while naming by mask.
  void rbNamingMaskClick();
  // Slider value labels.
  void JvxSlider1Change();
  void JvxSlider2Change();
  void JvxSlider3Change();
  void JvxSlider4Change();
  void JvxSlider5Change();
  // Inserts the token label's text into NamingMask at the caret or over the selection.
  void Label17Click(QLabel* sender);
  void Button1Click();  // pick the default output folder
  void Button2Click();  // output beside each source
  void Button3Click();  // apply the output folder to the main window
  void Button4Click();  // pick the default input folder
  void Button5Click();  // apply the input folder to the main window
  void Label39Click();  // open the download page
  void BitBtn1Click();  // save and close
  void BitBtn2Click();  // close without saving

 private:
  void FillItemLists();
  void Connect();
  void ConnectTokenLabels();
  static void Enable(std::initializer_list<QWidget*> on, std::initializer_list<QWidget*> off);

  std::string settingsFile_;
};
