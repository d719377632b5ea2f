// Installs the build into a temporary prefix, as "cmake --install build --prefix PREFIX" does,
// and checks the installed tree and the installed programs, run from another folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "Files.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace sonvia::test {
namespace {

// cmake --install rewrites install_manifest.txt in the build folder: one install at a time.
class InstallLock {
 public:
  InstallLock()
      : fd_(::open(SONVIA_BUILD_DIR "/install-tests.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  ~InstallLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

QStringList Lines(const QString& text) {
  QStringList lines;
  for (const QString& line : text.split('\n')) {
    if (!line.trimmed().isEmpty() && !line.startsWith('#')) lines << line.trimmed();
  }
  return lines;
}

// The expected files, relative to the prefix.
QStringList ExpectedFiles() {
  return Lines(QString::fromStdString(ReadText(SONVIA_INSTALLED_FILES)));
}

QStringList ExpectedPrograms() {
  QStringList programs;
  for (const QString& file : ExpectedFiles()) {
    if (file.startsWith("bin/") || file.startsWith("lib/sonvia/")) programs << file;
  }
  return programs;
}

class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    prefix_ = QString::fromStdString(root_.File("prefix"));
    elsewhere_ = QString::fromStdString(root_.File("anderswo"));
    ASSERT_TRUE(QDir().mkpath(elsewhere_));
    InstallLock lock;
    const RunResult r = RunProgram(
        SONVIA_CMAKE, {"--install", SONVIA_BUILD_DIR, "--prefix", prefix_.toStdString()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  std::string At(const QString& relative) const { return (prefix_ + "/" + relative).toStdString(); }
  // Runs an installed program in another folder, with a PATH of the system's folders only (no
  // build folder) and the given variables unset.
  RunResult RunElsewhere(const QString& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& unset = {}) const {
    std::vector<std::string> envArgs{"-C", elsewhere_.toStdString()};
    for (const std::string& name : unset)
      envArgs.insert(envArgs.end(), {"-u", name});
    envArgs.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
    envArgs.push_back(At(program));
    envArgs.insert(envArgs.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/env", envArgs);
  }
  // The value of a key of the installed desktop entry.
  QString DesktopEntry(const QString& key) const {
    const QString text = QString::fromStdString(ReadText(At("share/applications/sonvia.desktop")));
    for (const QString& line : text.split('\n')) {
      if (line.startsWith(key + "=")) return line.mid(key.size() + 1);
    }
    return {};
  }

  TempDir root_;
  QString prefix_;
  QString elsewhere_;
};

TEST_F(InstallTest, InstallsTheExpectedFilesAndNoOthers) {
  QStringList installed;
  QDirIterator it(prefix_, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext())
    installed << QDir(prefix_).relativeFilePath(it.next());
  installed.sort();
  QStringList expected = ExpectedFiles();
  expected.sort();
  EXPECT_EQ(installed, expected);
  for (const QString& file : expected) {
    EXPECT_EQ(QFileInfo(prefix_ + "/" + file).isExecutable(), ExpectedPrograms().contains(file))
        << file.toStdString();
  }
}

TEST_F(InstallTest, InstalledProgramsCarryNoRunPath) {
  for (const QString& program : ExpectedPrograms()) {
    SCOPED_TRACE(program.toStdString());
    const RunResult r = RunProgram("readelf", {"--dynamic", At(program)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("(NEEDED)"), std::string::npos);
    EXPECT_EQ(r.out.find("(RPATH)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("(RUNPATH)"), std::string::npos) << r.out;
  }
}

TEST_F(InstallTest, DesktopEntryAndMetainfoValidate) {
  const RunResult desktop =
      RunProgram("desktop-file-validate", {At("share/applications/sonvia.desktop")});
  EXPECT_EQ(desktop.exitCode, 0);
  EXPECT_EQ(desktop.out + desktop.err, "");  // not even a hint
  const RunResult metainfo =
      RunProgram("appstreamcli",
                 {"validate", "--no-net", At("share/metainfo/org.example.sonvia.metainfo.xml")});
  EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out << metainfo.err;
  // The entry starts the installed program, with its icon, and keeps settings out of the
  // start folder (the home folder, from a menu).
  EXPECT_EQ(DesktopEntry("Exec"), "sonvia --xdg-settings %F");
  EXPECT_TRUE(ExpectedPrograms().contains("bin/" + DesktopEntry("TryExec")));
  const QString icon = DesktopEntry("Icon");
  for (const char* size : {"48x48", "256x256"})
    EXPECT_TRUE(ExpectedFiles().contains(
        QStringLiteral("share/icons/hicolor/%1/apps/%2.png").arg(size, icon)));
  EXPECT_TRUE(ExpectedFiles().contains("share/icons/hicolor/scalable/apps/" + icon + ".svg"));
}

TEST_F(InstallTest, DesktopEntryOffersEverySourceTypeTheListAccepts) {
  // The system's MIME database with the installed tree's additions, as the package's trigger
  // builds it.
  const RunResult update = RunProgram("update-mime-database", {At("share/mime")});
  ASSERT_EQ(update.exitCode, 0) << update.err;
  qputenv("XDG_DATA_DIRS", QFile::encodeName(prefix_ + "/share:/usr/local/share:/usr/share"));
  const QStringList types = DesktopEntry("MimeType").split(';', Qt::SkipEmptyParts);
  QMimeDatabase db;
  for (const char* extension : {"mp3", "wav", "wma", "ogg", "aac", "mp4", "mp1", "mp2", "aiff",
                                "flac", "ape", "mpc", "m4a", "m4b", "aif", "oga", "opus"}) {
    const QMimeType type =
        db.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    EXPECT_TRUE(types.contains(type.name())) << extension << ": " << type.name().toStdString();
  }
  // What a file manager makes of the content: an Ogg file holds Vorbis, FLAC or Opus, an MP4
  // file may be marked as audio only.
  const std::vector<std::pair<std::string, std::vector<std::string>>> files = {
      {"vorbis.ogg", {"-c:a", "libvorbis"}},
      {"flac.ogg", {"-c:a", "flac"}},
      {"opus.ogg", {"-c:a", "libopus"}},
      {"audio.mp4", {"-c:a", "aac", "-f", "ipod"}},
  };
  for (const auto& [name, codec] : files) {
    const std::string path = root_.File(name);
    std::vector<std::string> args = {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2"};
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(path);
    ASSERT_EQ(RunProgram("ffmpeg", args).exitCode, 0) << name;
    const QMimeType type = db.mimeTypeForFile(QString::fromStdString(path));
    EXPECT_TRUE(types.contains(type.name())) << name << ": " << type.name().toStdString();
  }
  EXPECT_TRUE(types.contains("audio/mp4"));
}

TEST_F(InstallTest, InstalledSonviaTakesQtsOptionsAndItsOwn) {
  // Without a display or a platform in the environment, only Qt's -platform lets it start.
  const std::vector<std::string> noPlatform = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
  const RunResult version =
      RunElsewhere("bin/sonvia", {"-platform", "offscreen", "--version"}, noPlatform);
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, "Sonvia " SONVIA_VERSION "\n");
  // Its own help needs no display.
  const RunResult help = RunElsewhere("bin/sonvia", {"--help"}, noPlatform);
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_NE(help.out.find("--xdg-settings"), std::string::npos) << help.out;
  const RunResult wrong = RunElsewhere("bin/sonvia", {"-platform", "offscreen", "--falsch"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.err.find("falsch"), std::string::npos) << wrong.err;
  EXPECT_FALSE(QFile::exists(elsewhere_ + "/settings.ini"));
}

TEST_F(InstallTest, InstalledWindowConvertsWithTheInstalledEncoders) {
  // The window's tests, run from the installed bin/ folder: its executable folder is the
  // installed one, so it finds the encoder programs as the installed sonvia does.
  const QString copy = "bin/installed_program_tests";
  ASSERT_TRUE(QFile::copy(SONVIA_INSTALLED_PROGRAM_TESTS, QString::fromStdString(At(copy))));
  const RunResult r = RunElsewhere(copy, {});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ]"), std::string::npos) << r.out;
}

TEST_F(InstallTest, InstalledConvertRunsWithoutADisplayAndFindsTheInstalledEncoders) {
  const std::vector<std::string> noDisplay = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
  const RunResult version = RunElsewhere("bin/sonvia-convert", {"--version"}, noDisplay);
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, "sonvia-convert " SONVIA_VERSION "\n");
  const std::string source = elsewhere_.toStdString() + "/ton.wav";
  ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.5", source})
                .exitCode,
            0);
  for (const char* format : {"aac", "mp2"}) {
    const RunResult r = RunElsewhere(
        "bin/sonvia-convert",
        {"ton.wav", "-f", format, "--aac-container", "aac", "--keep-names", "-o", "."}, noDisplay);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  EXPECT_TRUE(QFile::exists(elsewhere_ + "/ton.aac"));
  EXPECT_TRUE(QFile::exists(elsewhere_ + "/ton.mp2"));
}

}  // namespace
}  // namespace sonvia::test
