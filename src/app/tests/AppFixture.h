/*
 * Runs the program's windows on a scripted platform, so that tests can click buttons and read what
 * would have been shown to the user. SetUp installs the platform, moves into the temporary folder
 * and then starts the windows; TearDown destroys the windows first and then moves back. Tests
 * queue dialog answers and set hooks through sp(), and reach the windows through f1(), f2() and
 * f3().
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "ScriptedPlatform.h"
#include "SonviaWindows.h"
#include "TestMedia.h"

namespace sonvia::test {

// The three windows, started in a fresh temporary folder (the settings file's folder) with a
// fresh scripted platform.
class AppTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallPlatform(std::make_unique<ScriptedPlatform>());
    scripted().SetApplicationTitle(QStringLiteral("Sonvia"));
    ASSERT_TRUE(dir_.isValid());
    // The current folder belongs to the whole process, so it has to be put back for the tests that
    // follow.
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    if (startWindowsInSetUp_) StartWindows();
  }
  void TearDown() override {
    // The windows go while their folder still exists; dir_ deletes it later, with the fixture.
    windows_.reset();
    QDir::setCurrent(oldCwd_);
  }
  void StartWindows() {
    // The new windows are created before the assignment drops old ones, so a test that restarts
    // them resets windows_ first.
    windows_ = std::make_unique<SonviaWindows>();
    windows_->form1->show();
    QCoreApplication::processEvents();
  }

  TForm1* f1() { return windows_->form1.get(); }
  TForm2* f2() { return windows_->form2.get(); }
  TForm3* f3() { return windows_->form3.get(); }
  ScriptedPlatform& sp() { return scripted(); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString MakeDir(const QString& name) {
    QDir(dir_.path()).mkpath(name);
    return dir_.filePath(name);
  }

  // Adds files through "Hinzufügen ..." with the dialog answering paths.
  void Add(const QStringList& paths) {
    // Queued before the click, because the click handler asks for the files at once.
    sp().fileAnswers.push_back(paths);
    f1()->BitBtn5->click();
  }
  QStringList Entries() const {
    QStringList texts;
    for (int i = 0; i < windows_->form1->FileList->count(); ++i) {
      texts << windows_->form1->FileList->item(i)->text();
    }
    return texts;
  }
  QStringList MessageTexts() {
    QStringList texts;
    for (const auto& m : sp().messages)
      texts << m.text;
    return texts;
  }

  bool startWindowsInSetUp_ = true;  // false: the test starts them itself
  QTemporaryDir dir_;
  QString oldCwd_;
  std::unique_ptr<SonviaWindows> windows_;
};

}  // namespace sonvia::test
