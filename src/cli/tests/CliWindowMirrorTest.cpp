// "Nur neue und geänderte Dateien konvertieren" in the window: a batch into the mirror that
// sonvia-convert --mirror made with the same settings file uses its record, and leaves it as
// sonvia-convert finds nothing more to do; into a folder without a record it skips the outputs
// that are newer than their sources.
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

#include "AppFixture.h"
#include "AudioHash.h"
#include "TForm1.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

QString TitleOf(const QString& path) {
  TagLib::FileRef ref(path.toStdString().c_str(), false);
  if (ref.isNull() || ref.tag() == nullptr) return QStringLiteral("<unreadable>");
  return QString::fromStdString(ref.tag()->title().to8Bit(true));
}

std::string SoundOf(const QString& path) {
  return HashAudioPackets(path.toStdString()).hash;
}

// A file an hour old (a library's file), or a minute younger than another.
void SetTime(const QString& path, const QDateTime& time) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}
QDateTime HourAgo() {
  return QDateTime::currentDateTime().addSecs(-3600);
}

class WindowMirror : public AppTest {
 protected:
  WindowMirror() { startWindowsInSetUp_ = false; }
  void SetUp() override {
    AppTest::SetUp();
    WriteFile(Path("settings.ini"),
              "[Allgemein]\ncbKeepFolderTree=1\ncbOnlyNewAndChanged=1\nseParallelJobs=2\n");
    StartWindows();
    ASSERT_TRUE(f2()->cbOnlyNewAndChanged->isChecked());
    library_ = MakeDir("Musik");
    mirror_ = MakeDir("Spiegel");
    f1()->cbFormat->setCurrentIndex(0);  // MP3
    QObject::connect(f1()->FileList->model(), &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& i) { marks_ << i.data().toString(); });
  }
  // A short FLAC at rel in the library with artist and title (and album: a second long, enough
  // to measure), an hour old.
  QString Source(const QString& rel, const QString& title, int frequency = 440,
                 const QString& album = {}) {
    const QString path = library_ + "/" + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    const double seconds = album.isEmpty() ? 0.3 : 1;
    EXPECT_EQ(
        sonvia::test::Run(
            "ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds),
                       "-metadata", "artist=Jemand", "-metadata", "title=" + title, "-metadata",
                       "album=" + album, path}),
        0);
    SetTime(path, HourAgo());
    return path;
  }
  void Retitle(const QString& path, const QString& title) {
    {
      TagLib::FileRef ref(path.toStdString().c_str(), false);
      ASSERT_FALSE(ref.isNull());
      TagLib::PropertyMap properties = ref.file()->properties();
      properties.replace(
          "TITLE", TagLib::StringList(TagLib::String(title.toStdString(), TagLib::String::UTF8)));
      ref.file()->setProperties(properties);
      ASSERT_TRUE(ref.save());
    }
    SetTime(path, HourAgo().addSecs(60));
  }
  // sonvia-convert --mirror with the window's settings file; its standard output.
  QString MirrorOnCommandLine(const QStringList& more = {}) {
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(SONVIA_BIN_DIR "/sonvia-convert",
            QStringList{"--mirror", library_, "-o", mirror_, "--json"} + more);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  static QString Counts(const QString& json) {
    const auto match = QRegularExpression(QStringLiteral("\"mirror\":\\{([^}]*)\\}")).match(json);
    return match.captured(1);
  }
  void ConvertInWindow(const QStringList& paths, const QString& out) {
    f1()->AddPaths(paths);
    f1()->OutDir->setText(out);
    marks_.clear();
    f1()->BitBtn1->click();
  }

  // The marks, in list order whatever order the entries ended in.
  static QStringList Sorted(QStringList marks) {
    std::sort(marks.begin(), marks.end(), [](const QString& a, const QString& b) {
      return a.section(' ', 2, -1) < b.section(' ', 2, -1);
    });
    return marks;
  }
  QStringList Marks() const { return Sorted(marks_); }

  QString library_, mirror_;
  QStringList marks_;
};

TEST_F(WindowMirror, ABatchIntoAMirrorSkipsRetagsAndConvertsAsTheRecordSays) {
  const QString one = Source("A/1.flac", "Eins");
  const QString two = Source("A/2.flac", "Zwei");
  const QString three = Source("A/3.flac", "Drei");
  MirrorOnCommandLine();
  const std::string oneSound = SoundOf(mirror_ + "/A/Jemand - Eins.mp3");
  const std::string threeSound = SoundOf(mirror_ + "/A/Jemand - Drei.mp3");
  ASSERT_FALSE(oneSound.empty());
  const QDateTime twoTime = QFileInfo(mirror_ + "/A/Jemand - Zwei.mp3").lastModified();

  Retitle(one, "Eins neu");
  Source("A/3.flac", "Drei", 880);
  ConvertInWindow({library_}, mirror_);
  EXPECT_EQ(Marks(), Sorted({" [DONE] " + one, " [AKTUELL] " + two, " [DONE] " + three}));
  EXPECT_EQ(MessageTexts(), QStringList{"Vorgang erfolgreich beendet."});
  // Retagged: its sound is the old output's, under its new name.
  EXPECT_FALSE(QFile::exists(mirror_ + "/A/Jemand - Eins.mp3"));
  EXPECT_EQ(TitleOf(mirror_ + "/A/Jemand - Eins neu.mp3"), "Eins neu");
  EXPECT_EQ(SoundOf(mirror_ + "/A/Jemand - Eins neu.mp3"), oneSound);
  EXPECT_EQ(QFileInfo(mirror_ + "/A/Jemand - Zwei.mp3").lastModified(), twoTime);
  EXPECT_NE(SoundOf(mirror_ + "/A/Jemand - Drei.mp3"), threeSound);
  // The record says so: the same settings, nothing left to do.
  const QString again = MirrorOnCommandLine();
  EXPECT_EQ(Counts(again),
            "\"convert\":0,\"reconvert\":0,\"retag\":0,\"copy\":0,\"remove\":0,\"orphan\":0,"
            "\"skip\":3,\"left_alone\":0,\"failed\":0")
      << again.toStdString();

  // A second batch finds them all up to date.
  ConvertInWindow({library_}, mirror_);
  EXPECT_EQ(marks_, QStringList({" [AKTUELL] " + one, " [AKTUELL] " + two, " [AKTUELL] " + three}));
}

// ReplayGain "Titel und Album" on both sides: a track changed and converted in the window gives
// every output of its album the album's new values, and the record takes them, so that the
// command line finds nothing more to do.
TEST_F(WindowMirror, ATrackConvertedAgainGivesItsWholeAlbumNewValues) {
  f2()->cbReplayGain->setCurrentIndex(2);
  const QString one = Source("A/1.flac", "Eins", 440, "Platte");
  const QString two = Source("A/2.flac", "Zwei", 440, "Platte");
  const QString first = MirrorOnCommandLine({"--replaygain", "album"});
  ASSERT_TRUE(first.contains("\"event\":\"album\"")) << first.toStdString();
  const auto albumGain = [this](const QString& name) {
    TagLib::FileRef ref((mirror_ + "/A/" + name).toStdString().c_str(), false);
    if (ref.isNull()) return std::string("<unreadable>");
    return ref.file()->properties()["REPLAYGAIN_ALBUM_GAIN"].toString().to8Bit(true);
  };
  const std::string before = albumGain("Jemand - Eins.mp3");
  ASSERT_NE(before, "");
  EXPECT_EQ(albumGain("Jemand - Zwei.mp3"), before);

  Source("A/2.flac", "Zwei", 3000, "Platte");
  ConvertInWindow({library_}, mirror_);
  EXPECT_EQ(Marks(), Sorted({" [AKTUELL] " + one, " [DONE] " + two}));
  EXPECT_EQ(MessageTexts(), QStringList{"Vorgang erfolgreich beendet."});
  const std::string after = albumGain("Jemand - Eins.mp3");
  EXPECT_NE(after, before);
  EXPECT_EQ(albumGain("Jemand - Zwei.mp3"), after);
  const QString again = MirrorOnCommandLine({"--replaygain", "album"});
  EXPECT_EQ(Counts(again),
            "\"convert\":0,\"reconvert\":0,\"retag\":0,\"copy\":0,\"remove\":0,\"orphan\":0,"
            "\"skip\":2,\"left_alone\":0,\"failed\":0")
      << again.toStdString();
  EXPECT_FALSE(again.contains("\"event\":\"album\""));
}

TEST_F(WindowMirror, WithoutARecordOnlyOutputsNewerThanTheirSourcesAreSkipped) {
  f2()->cbKeepFolderTree->setChecked(false);
  const QString out = MakeDir("Ausgabe");
  const QString newer = Source("neuer.flac", "Neuer");
  const QString older = Source("aelter.flac", "Aelter");
  const QString none = Source("keine.flac", "Keine");
  WriteFile(out + "/Jemand - Neuer.mp3", "meins");
  WriteFile(out + "/Jemand - Aelter.mp3", "alt");
  SetTime(out + "/Jemand - Neuer.mp3", HourAgo().addSecs(600));
  SetTime(out + "/Jemand - Aelter.mp3", HourAgo().addSecs(-600));
  ConvertInWindow({newer, older, none}, out);
  EXPECT_EQ(Marks(), Sorted({" [AKTUELL] " + newer, " [DONE] " + older, " [DONE] " + none}));
  EXPECT_EQ(ReadFile(out + "/Jemand - Neuer.mp3"), "meins");
  EXPECT_EQ(TitleOf(out + "/Jemand - Aelter.mp3"), "Aelter");
  EXPECT_EQ(TitleOf(out + "/Jemand - Keine.mp3"), "Keine");
  EXPECT_FALSE(QFile::exists(out + "/.sonvia-mirror.sqlite")) << "no record is made";

  // Without the box every output is made again.
  f2()->cbOnlyNewAndChanged->setChecked(false);
  ConvertInWindow({newer}, out);
  EXPECT_EQ(Marks(), QStringList({" [DONE] " + newer}));
  EXPECT_EQ(TitleOf(out + "/Jemand - Neuer.mp3"), "Neuer");
}

}  // namespace
}  // namespace sonvia::test
