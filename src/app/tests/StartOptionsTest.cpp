#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "StartOptions.h"
#include "TestMedia.h"

namespace sonvia::test {
namespace {

using Action = StartOptions::Action;

// Arguments are read in a temporary current folder, with XDG_CONFIG_HOME as each case sets it.
class StartOptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    QDir::setCurrent(oldCwd_);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
  }
  StartOptions Parse(const QStringList& arguments) {
    return ParseStartOptions(QStringList{"/usr/bin/sonvia"} + arguments);
  }
  QString Here(const QString& name) const { return dir_.path() + "/" + name; }

  QTemporaryDir dir_;
  QString oldCwd_;
  QByteArray oldConfig_;
};

TEST_F(StartOptionsTest, PathsBecomeAbsoluteInTheOrderGiven) {
  const StartOptions o = Parse({"b.mp3", "/srv/musik/../a.flac", "Ordner/", "--", "-c.ogg", ""});
  EXPECT_EQ(o.action, Action::Run);
  EXPECT_EQ(o.settingsDir, "");
  EXPECT_EQ(o.paths, QStringList({Here("b.mp3"), "/srv/a.flac", Here("Ordner"), Here("-c.ogg")}));
  EXPECT_TRUE(Parse({}).paths.isEmpty());
}

TEST_F(StartOptionsTest, SettingsFolderFromEitherOption) {
  const QString home = QDir::homePath();
  struct Case {
    QStringList arguments;
    const char* xdgConfigHome;  // nullptr: unset
    QString settingsDir;
  };
  const Case cases[] = {
      {{"--settings-dir", "/etc/sonvia/"}, nullptr, "/etc/sonvia"},
      {{"--settings-dir=conf", "x.wav"}, nullptr, Here("conf")},
      {{"x.wav", "--settings-dir", "Ein Ordner"}, nullptr, Here("Ein Ordner")},
      {{"--xdg-settings"}, "/home/anna/.cfg", "/home/anna/.cfg/sonvia"},
      {{"--xdg-settings"}, nullptr, home + "/.config/sonvia"},
      {{"--xdg-settings"}, "", home + "/.config/sonvia"},
      {{"--xdg-settings"}, "relativ", home + "/.config/sonvia"},  // not absolute: ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    if (c.xdgConfigHome) {
      qputenv("XDG_CONFIG_HOME", c.xdgConfigHome);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }
    const StartOptions o = Parse(c.arguments);
    EXPECT_EQ(o.action, Action::Run) << o.text.toStdString();
    EXPECT_EQ(o.settingsDir, c.settingsDir);
  }
}

TEST_F(StartOptionsTest, WrongArgumentsFailWithExitCodeTwo) {
  const QStringList cases[] = {
      {"--unbekannt"},
      {"-x", "a.mp3"},
      {"--settings-dir"},
      {"--settings-dir="},
      {"--settings-dir", "a", "--settings-dir", "b"},
      {"--settings-dir", "a", "--xdg-settings"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const StartOptions o = Parse(arguments);
    EXPECT_EQ(o.action, Action::Fail);
    EXPECT_TRUE(o.text.startsWith("sonvia: ")) << o.text.toStdString();
    EXPECT_TRUE(o.paths.isEmpty());
    testing::internal::CaptureStderr();
    EXPECT_EQ(PrintStartText(o), 2);
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()), o.text + "\n");
  }
}

TEST_F(StartOptionsTest, HelpAndVersionPrintAndEnd) {
  const StartOptions help = Parse({"a.mp3", "--help"});
  EXPECT_EQ(help.action, Action::ShowHelp);
  for (const char* option : {"--settings-dir <ORDNER>", "--xdg-settings", "--version"})
    EXPECT_TRUE(help.text.contains(option)) << option << " in " << help.text.toStdString();
  EXPECT_EQ(Parse({"-h"}).action, Action::ShowHelp);

  const StartOptions version = Parse({"--version"});
  EXPECT_EQ(version.action, Action::ShowVersion);
  testing::internal::CaptureStdout();
  EXPECT_EQ(PrintStartText(version), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sonvia " SONVIA_VERSION "\n");
}

}  // namespace
}  // namespace sonvia::test
