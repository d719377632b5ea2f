#pragma once

#include <QCoreApplication>
#include <memory>

#include "AppFixture.h"
#include "StartOptions.h"

namespace sonvia::test {

// The windows started as main() starts them: from command-line arguments, in a fresh temporary
// start folder.
class StartTest : public AppTest {
 protected:
  StartTest() { startWindowsInSetUp_ = false; }
  void StartWith(const QStringList& arguments) {
    const StartOptions options = ParseStartOptions(QStringList{"sonvia"} + arguments);
    ASSERT_EQ(options.action, StartOptions::Action::Run) << options.text.toStdString();
    windows_ = std::make_unique<SonviaWindows>(options.settingsDir);
    windows_->Show(options.paths);
    QCoreApplication::processEvents();
  }
};

}  // namespace sonvia::test
