#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <algorithm>
#include <csignal>

#include "BatchFixture.h"
#include "BlockGate.h"
#include "FileSizeLimit.h"
#include "StubEncoder.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

// What a batch may do to the files a user owns: never delete a source for an output that is
// short, partial, missing or not its own; never write outside the output folder; never leave a
// partial file under a final name.
class Safety : public BatchTestBase {
 protected:
  void SetUp() override {
    BatchTestBase::SetUp();
    f2()->seParallelJobs->setValue(1);
    f2()->cbDeleteAfterConverting->setChecked(true);
    f2()->rbNamingNoChange->setChecked(true);
    f1()->afterBlockForTests = [this](int entry, std::uint64_t position) {
      if (onBlock) onBlock(entry, position);
    };
    qputenv("PATH", QByteArray(SONVIA_BIN_DIR) + ":" + qgetenv("PATH"));
  }
  void Convert(const QStringList& sources) {
    marks_.clear();
    f1()->BitBtn8->click();
    Add(sources);
    f1()->BitBtn1->click();
  }

  std::function<void(int, std::uint64_t)> onBlock;  // on the conversion's thread
};

// A small file system of its own, mounted for the test where the machine allows it (root).
class SmallDisk {
 public:
  explicit SmallDisk(const QString& folder) : folder_(folder) {
    mounted_ = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=512k", "tmpfs", folder}) == 0;
  }
  ~SmallDisk() {
    if (mounted_) QProcess::execute("umount", {folder_});
  }
  bool mounted() const { return mounted_; }
  // Fills the disk so that `room` bytes are left.
  void LeaveRoom(qint64 room) {
    QFile::remove(folder_ + "/fill");
    struct statvfs st {};
    ::statvfs(folder_.toUtf8().constData(), &st);
    const qint64 free = static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
    WriteFile(folder_ + "/fill",
              QByteArray(static_cast<int>(std::max<qint64>(0, free - room)), 'x'));
  }

 private:
  QString folder_;
  bool mounted_ = false;
};

// lame and oggenc exit 0 when their final write fails: only reading the output back shows it;
// the in-process writers see their failed writes.
TEST_F(Safety, AnOutputCutShortByAFullDiskIsAFailureAndTheSourceStays) {
  SmallDisk disk(out_);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::pair<int, const char*> formats[] = {
      {0, ".mp3"}, {3, ".ogg"}, {6, ".flac"}, {7, ".opus"}, {8, ".m4a"}};
  for (const auto& [format, extension] : formats) {
    SCOPED_TRACE(format);
    f1()->cbFormat->setCurrentIndex(format);
    f2()->cbDeleteAfterConverting->setChecked(false);
    const QString source = Tone("tone.wav", 10);
    disk.LeaveRoom(400000);
    Convert({source});
    const QString output = out_ + "/tone" + extension;
    const qint64 full = QFileInfo(output).size();
    ASSERT_GT(full, 1000);
    QFile::remove(output);
    // The same conversion again, on a disk with a little too little room.
    f2()->cbDeleteAfterConverting->setChecked(true);
    disk.LeaveRoom(full - 1);
    Convert({source});
    EXPECT_EQ(marks_, QStringList({" [ERROR] " + source}));
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_EQ(OutFiles(), QStringList({"fill"}));
  }
}

TEST_F(Safety, AnOggOutputCutShortAtAFileSizeLimitIsAFailure) {
  f1()->cbFormat->setCurrentIndex(3);
  f2()->cbDeleteAfterConverting->setChecked(false);
  const QString source = Tone("tone.wav", 10);
  Convert({source});
  const qint64 full = QFileInfo(out_ + "/tone.ogg").size();
  ASSERT_GT(full, 1000);
  QFile::remove(out_ + "/tone.ogg");
  f2()->cbDeleteAfterConverting->setChecked(true);
  {
    const FileSizeLimit limit(static_cast<rlim_t>(full - 300));  // oggenc ends with SIGXFSZ
    Convert({source});
  }
  EXPECT_EQ(marks_, QStringList({" [ERROR] " + source}));
  EXPECT_TRUE(QFile::exists(source));
  EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(' ').toStdString();
}

TEST_F(Safety, ASourceCutShortDuringItsConversionFailsAndIsKept) {
  const QString source = Tone("six.wav", 6);
  bool cut = false;
  onBlock = [&](int, std::uint64_t position) {
    // Another program truncates the source to 2 of its 6 seconds.
    if (!cut && position > 44100 * 4) {
      cut = true;
      ASSERT_EQ(::truncate(source.toUtf8().constData(), 44 + 2 * 44100 * 4), 0);
    }
  };
  Convert({source});
  EXPECT_TRUE(cut);
  EXPECT_EQ(marks_, QStringList({" [ERROR] " + source}));
  EXPECT_TRUE(QFile::exists(source));
  EXPECT_TRUE(OutFiles().isEmpty());
}

TEST_F(Safety, NoPartialFileEverStandsUnderTheFinalName) {
  // What a crashed earlier run left behind does not disturb a new one.
  WriteFile(out_ + "/.sonvia-1f2e-000001.wav", "left over");
  const QString source = Tone("a.wav", 1);
  BlockGate gate;
  gate.Arm(0, 44100 * 2);
  onBlock = [&](int entry, std::uint64_t position) { gate.OnBlock(entry, position); };
  QStringList whileRunning;
  sp().onProcessEvents = [&] {
    if (gate.Reached() && whileRunning.isEmpty()) {
      whileRunning = OutFiles();
      gate.Release();
    }
  };
  Convert({source});
  // The WAV writer's output has no name at all until it is complete.
  EXPECT_EQ(whileRunning, QStringList({".sonvia-1f2e-000001.wav"}));
  EXPECT_EQ(OutFiles(), QStringList({".sonvia-1f2e-000001.wav", "a.wav"}));
  WavInfo w = ReadWav(out_ + "/a.wav");
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.dataSize, 44100u * 4);
}

// A conversion killed outright (or a power cut) leaves nothing under the final name, and its
// output, which has no name until it is complete, nothing at all; the next run converts as if
// it had not been.
TEST_F(Safety, AKilledConversionLeavesNothingBehind) {
  StubEncoders stubs;
  stubs.AddHanging("lame");
  const QString source = Tone("a.wav", 5);
  QProcess convert;
  convert.setWorkingDirectory(dir_.path());
  convert.start(SONVIA_BIN_DIR "/sonvia-convert",
                {"-f", "mp3", "--keep-names", "-o", out_, source});
  ASSERT_TRUE(convert.waitForStarted());
  // Until the encoder runs and writes into its output.
  for (int i = 0; i < 3000 && stubs.Pid("lame") == 0; ++i)
    convert.waitForFinished(10);
  ASSERT_GT(stubs.Pid("lame"), 0);
  ::kill(static_cast<pid_t>(convert.processId()), SIGKILL);
  convert.waitForFinished();
  ::kill(stubs.Pid("lame"), SIGKILL);  // the orphaned stand-in
  for (int i = 0; i < 300 && ::kill(stubs.Pid("lame"), 0) == 0; ++i)
    QThread::msleep(10);
  EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(' ').toStdString();
  EXPECT_TRUE(QFile::exists(source));
  // The window's next batch, with the real lame, is not disturbed.
  qputenv("PATH", QByteArray(SONVIA_BIN_DIR) + ":" + qgetenv("PATH").split(':').mid(1).join(':'));
  f1()->cbFormat->setCurrentIndex(0);
  f2()->cbDeleteAfterConverting->setChecked(false);
  Convert({source});
  EXPECT_EQ(marks_, QStringList({" [DONE] " + source}));
  EXPECT_EQ(OutFiles(), QStringList({"a.mp3"}));
}

TEST_F(Safety, AnOutputThatIsTheSourceUnderAnotherNameIsRefused) {
  MakeDir("in");
  const QString source = Tone("in/a.wav", 2);
  const QByteArray before = ReadFile(source);
  // The output path names the same file by a hard link.
  ASSERT_EQ(::link(source.toUtf8().constData(), (out_ + "/a.wav").toUtf8().constData()), 0);
  Convert({source});
  EXPECT_EQ(marks_, QStringList({" [ERROR] " + source}));
  EXPECT_EQ(ReadFile(source), before);
}

TEST_F(Safety, ASourceReplacedDuringItsConversionIsNotDeleted) {
  const QString source = Tone("a.wav", 1);
  const QString other = Tone("other.wav", 0.5);
  const QByteArray newer = ReadFile(other);
  bool replaced = false;
  onBlock = [&](int, std::uint64_t) {
    // An editor saves the file by writing a new one and renaming it over the old.
    if (!replaced)
      replaced = ::rename(other.toUtf8().constData(), source.toUtf8().constData()) == 0;
  };
  Convert({source});
  EXPECT_TRUE(replaced);
  EXPECT_EQ(marks_, QStringList({" [DONE] " + source}));
  EXPECT_EQ(ReadFile(source), newer) << "the new file was never converted";
}

TEST_F(Safety, TagsAndMasksNeverLeadOutOfTheOutputFolder) {
  f2()->rbNamingMask->setChecked(true);
  f2()->cbWarnIfLessInfo->setChecked(false);
  const QString elsewhere = MakeDir("elsewhere");
  ASSERT_EQ(::symlink(elsewhere.toUtf8().constData(), (out_ + "/link").toUtf8().constData()), 0);
  struct Case {
    const char* what;
    const char* mask;
    const char* artist;
    const char* title;
    QStringList expected;  // in the output folder; empty: the entry fails
  };
  const std::string long300(300, 'x');
  for (const Case& c : {
           Case{"a .. artist is dropped", "[Interpret]/[Titel]", "..", "x", {"x.wav"}},
           Case{"a . artist is dropped", "[Interpret]/[Titel]", ".", "y", {"y.wav"}},
           Case{"the mask's own ..", "../[Titel]", "a", "t", {}},
           Case{"a link out of the folder", "link/[Titel]", "a", "t", {}},
           Case{"an empty name is the source's", "[Titel]", "a", "", {"src.wav"}},
       }) {
    SCOPED_TRACE(c.what);
    for (const QString& f : OutFiles())
      QFile::remove(out_ + "/" + f);
    f2()->NamingMask->setText(QString::fromUtf8(c.mask));
    const QString source = Tone("src.wav", 0.2);
    marks_.clear();
    f1()->BitBtn8->click();
    Add({source});
    f1()->SetCell(1, 1, QString::fromUtf8(c.artist));
    f1()->SetCell(2, 1, QString::fromUtf8(c.title));
    f1()->BitBtn1->click();
    QStringList files = OutFiles();
    files.removeAll("link");
    EXPECT_EQ(files, c.expected);
    EXPECT_EQ(marks_.size(), 1);
    EXPECT_EQ(marks_.value(0).startsWith(" [ERROR] "), c.expected.isEmpty());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_FALSE(QFile::exists(Path("t.wav")));
  }
}

TEST_F(Safety, ANameTooLongForTheFileSystemIsShortenedAtACharacterBoundary) {
  f2()->rbNamingMask->setChecked(true);
  f2()->NamingMask->setText("[Titel]");
  // 200 "ä" are 400 bytes in UTF-8; a file name holds 255.
  const QString title = QString(200, QChar(0xE4));
  const QString a = Tone("a.wav", 0.2), b = Tone("b.wav", 0.2);
  marks_.clear();
  Add({a, b});
  for (int row : {1, 2}) {
    f1()->SetCell(1, row, "A");
    f1()->SetCell(2, row, title);
  }
  f1()->BitBtn1->click();
  EXPECT_EQ(marks_, QStringList({" [DONE] " + a, " [DONE] " + b}));
  const QStringList files = OutFiles();
  ASSERT_EQ(files.size(), 2);
  for (const QString& f : files) {
    EXPECT_LE(f.toUtf8().size(), 255);
    EXPECT_TRUE(f.endsWith(".wav"));
    EXPECT_TRUE(f.startsWith(QString(100, QChar(0xE4)))) << "whole characters";
  }
  EXPECT_TRUE(files[0].endsWith(" (2).wav") || files[1].endsWith(" (2).wav"));
}

TEST_F(Safety, AFifoNamedLikeASourceIsRefusedAtOnce) {
  const QString fifo = Path("pipe.wav");
  ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
  Convert({fifo});
  EXPECT_EQ(marks_, QStringList({" [ERROR] " + fifo}));
}

// Under a file size limit every format fails with the reason, leaves nothing behind and keeps
// its source; the window goes on (SIGXFSZ is ignored here as main() ignores it; the encoder
// programs get it and end).
TEST_F(Safety, AFileSizeLimitFailsEveryFormatWithItsReasonAndLeavesNothing) {
  // Noise: a tone would fit the limit in most formats.
  const QString source = Path("noise.wav");
  ASSERT_EQ(
      sonvia::test::Run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                   "anoisesrc=d=10:a=0.5", "-ac", "2", source}),
      0);
  std::signal(SIGXFSZ, SIG_IGN);
  for (int format = 0; format < 6; ++format) {
    SCOPED_TRACE(format);
    f1()->cbFormat->setCurrentIndex(format);
    sp().messages.clear();
    {
      const FileSizeLimit limit(50000);
      Convert({source});
    }
    EXPECT_EQ(marks_, QStringList({" [ERROR] " + source}));
    EXPECT_TRUE(MessageTexts().join('\n').contains(QStringLiteral("Die Datei ist zu groß")))
        << MessageTexts().join('\n').toStdString();
    EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(f1()->isVisible());
  }
}

// A header that announces 600 s over 597.5 s of sound: the exact count of a WAV allows no
// such shortfall, so the source is kept; the whole file converts and goes.
TEST_F(Safety, ASourceShorterThanItsExactLengthIsAFailureAndIsKept) {
  const QString cut = Path("cut.wav");
  MakeTone(cut, 600, 8000, 1);
  const qint64 size = QFileInfo(cut).size();
  ASSERT_EQ(::truncate(cut.toUtf8().constData(), size - 2 * 8000 * 5 / 2), 0);
  Convert({cut});
  EXPECT_EQ(marks_, QStringList({" [ERROR] " + cut}));
  EXPECT_TRUE(MessageTexts().join('\n').contains(QStringLiteral("kürzer als angegeben")));
  EXPECT_TRUE(QFile::exists(cut));
  EXPECT_TRUE(OutFiles().isEmpty());

  const QString whole = Path("whole.wav");
  MakeTone(whole, 600, 8000, 1);
  Convert({whole});
  EXPECT_EQ(marks_, QStringList({" [DONE] " + whole}));
  EXPECT_FALSE(QFile::exists(whole));
}

// An output folder typed as "-x" (relative to the start folder) reaches lame as an absolute
// path, not as its option -x.
TEST_F(Safety, ARelativeOutputFolderBeginningWithADashIsNoEncoderOption) {
  f1()->cbFormat->setCurrentIndex(0);
  f1()->OutDir->setText(QStringLiteral("-x"));
  const QString source = Tone("tone.wav", 0.5);
  Convert({source});
  EXPECT_EQ(marks_, QStringList({" [DONE] " + source}));
  EXPECT_TRUE(QFile::exists(Path("-x/tone.mp3")));
}

TEST_F(Safety, AFailureUnderAnEncoderNamesTheProgramRunHere) {
  StubEncoders stubs;
  stubs.AddQuitter(QStringLiteral("lame"), 0);
  f1()->cbFormat->setCurrentIndex(0);
  const QString source = Tone("tone.wav", 2);
  Convert({source});
  EXPECT_EQ(marks_, QStringList({" [ERROR] " + source}));
  EXPECT_TRUE(MessageTexts().join('\n').contains(
      QStringLiteral("Das Encoder-Programm \"lame\" hat vorzeitig aufgehört zu lesen.")))
      << MessageTexts().join('\n').toStdString();
}

}  // namespace
}  // namespace sonvia::test
