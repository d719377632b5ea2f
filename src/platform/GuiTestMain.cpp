#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "ScriptedPlatform.h"

// Runs GUI tests on Qt's offscreen platform with the scripted platform installed.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  sonvia::InstallPlatform(std::make_unique<sonvia::ScriptedPlatform>());
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  sonvia::InstallPlatform(nullptr);
  return rc;
}
