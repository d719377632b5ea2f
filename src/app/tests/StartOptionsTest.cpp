/*
 * Checks how command-line arguments turn into a StartOptions value: either paths and a settings
 * folder to run with, or a text to print before ending. Most cases call the parser directly from a
 * temporary current folder, so a relative argument has one known absolute result. The last case
 * starts the built programs through env and compares their exit codes and output. There the texts
 * must also come out when no display can be reached.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "OptionNames.h"
#include "RunProgram.h"
#include "StartOptions.h"
#include "TestMedia.h"

namespace sonvia::test {
namespace {

using Action = StartOptions::Action;

// Arguments are read in a temporary current folder, with XDG_CONFIG_HOME as each case sets it.
class StartOptionsTest : public testing::Test {
 protected:
  // The old folder and variable are saved before a case changes them, because both belong to the
  // whole process and later tests would inherit them.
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
  // The first entry takes the place of argv[0], so the cases list only the arguments a user would
  // type.
  StartOptions Parse(const QStringList& arguments) {
    return ParseStartOptions(QStringList{"/usr/bin/sonvia"} + arguments);
  }
  // The expected form of a relative argument: the temporary folder is current, so "b.mp3" must
  // come out as that folder plus "/b.mp3".
  QString Here(const QString& name) const { return dir_.path() + "/" + name; }

  // Removed by its destructor, which runs after TearDown has made the old folder current again.
  QTemporaryDir dir_;
  QString oldCwd_;
  QByteArray oldConfig_;
};

TEST_F(StartOptionsTest, PathsBecomeAbsoluteInTheOrderGiven) {
  // Six arguments give four paths: "/srv/musik/../a.flac" collapses to "/srv/a.flac", "Ordner/"
  // loses its slash, "--" makes "-c.ogg" a file instead of an option, and the empty argument gives
  // no path.
  const StartOptions o = Parse({"b.mp3", "/srv/musik/../a.flac", "Ordner/", "--", "-c.ogg", ""});
  EXPECT_EQ(o.action, Action::Run);
  EXPECT_EQ(o.settingsDir, "");
  EXPECT_EQ(o.paths, QStringList({Here("b.mp3"), "/srv/a.flac", Here("Ordner"), Here("-c.ogg")}));
  EXPECT_TRUE(Parse({}).paths.isEmpty());
}

TEST_F(StartOptionsTest, QtsOwnOptionsArePassedOverForQApplication) {
  // Options with a separate value must take it along, or "offscreen", "Fusion" and "800x600" would
  // turn up as paths. "-stylesheet=x.qss" carries its value and "-reverse" has none, so the
  // argument after each is read afresh.
  const StartOptions o =
      Parse({"-platform", "offscreen", "a.mp3", "--style", "Fusion", "-stylesheet=x.qss",
             "-reverse", "-qwindowgeometry", "800x600", "--xdg", "b.mp3"});
  EXPECT_EQ(o.action, Action::Run) << o.text.toStdString();
  EXPECT_EQ(o.paths, QStringList({Here("a.mp3"), Here("b.mp3")}));
  EXPECT_FALSE(o.settingsDir.isEmpty());  // --xdg: --xdg-settings, shortened
  // A shortened option still takes its value: "conf" becomes the settings folder, not a path.
  EXPECT_EQ(Parse({"--set", "conf"}).settingsDir, Here("conf"));
}

TEST_F(StartOptionsTest, SettingsFolderFromEitherOption) {
  const QString home = QDir::homePath();
  struct Case {
    QStringList arguments;
    const char* xdgConfigHome;  // nullptr: unset
    QString settingsDir;
  };
  // The folder may follow "=" or stand as the next argument; it loses a trailing slash and is
  // resolved against the current folder. With --xdg-settings, "/sonvia" is added to
  // XDG_CONFIG_HOME, or to ~/.config when the variable is unset, empty or relative.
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
    // Set or removed for each case, as the value from the case before would otherwise still apply.
    // An empty string is set, not removed, so that both states are tested.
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
  // In order: unknown long and short options, a missing and an empty value, the folder named
  // twice, both folder options together, a value where none is taken, and a misspelling.
  // "--settingsdir" is not a beginning of "--settings-dir", so it does not count as a shortened
  // form.
  const QStringList cases[] = {
      {"--unbekannt"},
      {"-x", "a.mp3"},
      {"--settings-dir"},
      {"--settings-dir="},
      {"--settings-dir", "a", "--settings-dir", "b"},
      {"--settings-dir", "a", "--xdg-settings"},
      {"--xdg-settings=ja"},
      {"--settingsdir", "a"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const StartOptions o = Parse(arguments);
    EXPECT_EQ(o.action, Action::Fail);
    EXPECT_TRUE(o.text.startsWith("sonvia: ")) << o.text.toStdString();
    // Holds even where a usable file was given, as in "-x a.mp3".
    EXPECT_TRUE(o.paths.isEmpty());
    testing::internal::CaptureStderr();
    EXPECT_EQ(PrintStartText(o), 2);
    // The text has no line end of its own; PrintStartText adds it.
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()), o.text + "\n");
  }
  // A near miss gets a suggestion, while "-x" below gets the plain message.
  EXPECT_EQ(Parse({"--settingsdir", "a"}).text,
            "sonvia: Unbekannte Option: --settingsdir (meinten Sie --settings-dir?)\n"
            "sonvia --help zeigt die Optionen.");
  EXPECT_EQ(Parse({"-x"}).text, "sonvia: Unbekannte Option: -x\nsonvia --help zeigt die Optionen.");
}

TEST_F(StartOptionsTest, HelpAndVersionPrintAndEnd) {
  // Help wins over a file named before it.
  const StartOptions help = Parse({"a.mp3", "--help"});
  EXPECT_EQ(help.action, Action::ShowHelp);
  for (const char* option : {"--settings-dir ORDNER", "--xdg-settings", "--version"})
    EXPECT_TRUE(help.text.contains(option)) << option << " in " << help.text.toStdString();
  EXPECT_EQ(Parse({"-h"}).action, Action::ShowHelp);
  EXPECT_EQ(Parse({"--he"}).action, Action::ShowHelp);
  // QString counts UTF-16 units, not bytes, so an umlaut takes one of the 80 places.
  for (const QString& line : help.text.split('\n'))
    EXPECT_LE(line.size(), 80) << line.toStdString();

  const StartOptions version = Parse({"--version"});
  EXPECT_EQ(version.action, Action::ShowVersion);
  testing::internal::CaptureStdout();
  EXPECT_EQ(PrintStartText(version), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sonvia " SONVIA_VERSION "\n");
}

// The built programs, without a display or a platform in the environment.
RunResult RunWithoutDisplay(const std::string& program, const std::vector<std::string>& args) {
  // Each "-u" makes env drop one variable for the started program only; the environment of the
  // test itself stays as it is. The arguments in args follow the program path, so env hands them
  // on.
  std::vector<std::string> envArgs = {"-u",
                                      "DISPLAY",
                                      "-u",
                                      "WAYLAND_DISPLAY",
                                      "-u",
                                      "QT_QPA_PLATFORM",
                                      std::string(SONVIA_BIN_DIR) + "/" + program};
  envArgs.insert(envArgs.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", envArgs);
}

TEST_F(StartOptionsTest, HelpVersionAndWrongOptionsNeedNoDisplay) {
  const RunResult help = RunWithoutDisplay("sonvia", {"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(QString::fromStdString(help.out), StartHelpText());
  // The xcb platform needs a display, so exit code 0 shows that --version is answered before the
  // platform is loaded.
  const RunResult version = RunWithoutDisplay("sonvia", {"-platform", "xcb", "--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, "Sonvia " SONVIA_VERSION "\n");
  // Both programs word a wrong option alike.
  for (const char* option : {"--falsch", "--hepl"}) {
    const RunResult window = RunWithoutDisplay("sonvia", {option});
    const RunResult convert = RunWithoutDisplay("sonvia-convert", {option, "x.wav"});
    EXPECT_EQ(window.exitCode, 2);
    EXPECT_EQ(convert.exitCode, 2);
    // "--hepl" is close enough to "--help" for a suggestion; "--falsch" is like no option, so the
    // suggestion passed is empty.
    const std::string text =
        cli::UnknownOptionText(option, std::string(option) == "--hepl" ? "help" : "");
    EXPECT_EQ(window.err, "sonvia: " + text + "\nsonvia --help zeigt die Optionen.\n");
    EXPECT_EQ(convert.err,
              "sonvia-convert: " + text + "\nsonvia-convert --help zeigt die Optionen.\n");
  }
}

}  // namespace
}  // namespace sonvia::test
