#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <csignal>
#include <optional>

#include "StartFixture.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

// Whether the running process pid ignores signal, from its SigIgn mask; nothing until it shows.
std::optional<bool> Ignores(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigIgn:")) continue;
    bool ok = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
    if (ok) return (mask >> (signal - 1) & 1) != 0;
  }
  return std::nullopt;
}

// A file size limit must fail a write (EFBIG), not end the program: the started program ignores
// SIGXFSZ whatever it inherited.
TEST_F(StartTest, TheProgramIgnoresTheFileSizeSignal) {
  std::signal(SIGXFSZ, SIG_DFL);
  QProcess program;
  program.setProgram(QStringLiteral(SONVIA_BIN_DIR "/sonvia"));
  program.setArguments({QStringLiteral("-platform"), QStringLiteral("offscreen"),
                        QStringLiteral("--settings-dir"), Path(QStringLiteral("einstellungen"))});
  program.start();
  ASSERT_TRUE(program.waitForStarted());
  QElapsedTimer waited;
  waited.start();
  std::optional<bool> ignores;
  // The disposition changes once main() runs; the window appears later.
  while (waited.elapsed() < 20000) {
    ignores = Ignores(program.processId(), SIGXFSZ);
    if (ignores.value_or(false)) break;
    QThread::msleep(20);
  }
  program.kill();
  program.waitForFinished();
  EXPECT_TRUE(ignores.value_or(false));
}

TEST_F(StartTest, FilesAndFoldersGivenAtStartFillTheListAsADropDoes) {
  MakeDir("Musik/Sub");
  for (const char* name : {"Musik/b.mp3", "Musik/a.FLAC", "Musik/notes.txt", "Musik/Sub/c.wav",
                           "einzeln.ogg", "liste.txt"}) {
    WriteFile(Path(name), "x");
  }
  StartWith({"Musik", Path("einzeln.ogg"), "liste.txt", "fehlt.mp3"});
  // Folders give their supported files in name order; a file named on its own is taken as it
  // is; what does not exist is left out.
  EXPECT_EQ(Entries(), QStringList({Path("Musik/Sub/c.wav"), Path("Musik/a.FLAC"),
                                    Path("Musik/b.mp3"), Path("einzeln.ogg"), Path("liste.txt")}));
  ASSERT_EQ(f1()->DataRowCount(), 5);
  EXPECT_EQ(f1()->Cell(0, 1), "c.wav");
  EXPECT_EQ(f1()->Cell(0, 5), "liste.txt");
  EXPECT_EQ(f1()->FileList->currentRow(), 0);
}

TEST_F(StartTest, SettingsFileLivesInTheFolderTheOptionsName) {
  qputenv("XDG_CONFIG_HOME", Path("xdg").toUtf8());
  struct Case {
    QStringList arguments;
    QString settingsFile;
  };
  const Case cases[] = {
      {{"--settings-dir", "neu/tiefer"}, Path("neu/tiefer/settings.ini")},
      {{"--xdg-settings"}, Path("xdg/sonvia/settings.ini")},
      {{}, Path("settings.ini")},  // as designed: the start folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    StartWith(c.arguments);
    EXPECT_EQ(f1()->StartDir, QDir::currentPath());
    // A folder of their own is made only when the settings are saved (OK in the dialog).
    const QString folder = QFileInfo(c.settingsFile).path();
    EXPECT_EQ(QFileInfo::exists(folder), folder == dir_.path());
    sp().onModal = [&](QDialog&) {
      f2()->DefaultOutDir->setText(Path("Ausgabe"));
      f2()->BitBtn1->click();
    };
    f1()->BitBtn9->click();
    sp().onModal = nullptr;
    EXPECT_TRUE(QFile::exists(c.settingsFile));
    EXPECT_EQ(QFile::exists(Path("settings.ini")), c.arguments.isEmpty());
    // The next start reads them from there.
    windows_.reset();
    StartWith(c.arguments);
    EXPECT_EQ(f1()->OutDir->text(), Path("Ausgabe"));
    windows_.reset();
  }
  qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace sonvia::test
