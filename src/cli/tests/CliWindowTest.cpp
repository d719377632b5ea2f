// sonvia-convert and the window, given the same settings file and source, write the same
// output and start the encoders with the same argument lists.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include "AppFixture.h"
#include "EncoderSettings.h"
#include "SettingValues.h"
#include "StubEncoder.h"
#include "TForm1.h"

namespace sonvia::test {
namespace {

// Settings far from the defaults, some of them out of range or in hexadecimal.
const char* const kSettings =
    "[Allgemein]\nNamingMask=[Titel] ([Interpret], [Track-Nr])\nseParallelJobs=2\n"
    "[MP3-Format]\ncbMP3Channels=2\ncbMP3Quality=5\nrgMP3Mode=2\nJvxSlider1=12\n"
    "cbMP3MaxVBRBitrate=$E\nseMP3AverageBitrate=1000\n"
    "[OGG-Vorbis-Format]\nrgOGGMode=0\ncbOGGChannels=1\nJvxSlider2=55\n"
    "[AAC-Format]\nrgAACMode=1\ncbAACOutFormat=2\ncbAACAverageBitrate=0x0B\n"
    "[MP2-Format]\nrgMP2Mode=0\ncbMP2Channels=1\ncbMP2ConstantBitrate=9\n";

class WindowAndCommandLine : public AppTest {
 protected:
  WindowAndCommandLine() { startWindowsInSetUp_ = false; }
  void SetUp() override {
    AppTest::SetUp();
    WriteFile(Path("settings.ini"), kSettings);
    StartWindows();
    out_ = MakeDir("out");
    source_ = Path("quelle.mp3");
    MakeTone(source_, 0.5, 44100, 2,
             {"-c:a", "libmp3lame", "-metadata", "artist=Künstler \"Q\"", "-metadata",
              "title=Titel / Zwei", "-metadata", "album=Platte", "-metadata", "track=3"});
    // A copy of the program outside the build's bin/ folder, so that it looks for the
    // project's encoder programs on PATH, where the stubs are, as the window does here.
    ASSERT_TRUE(
        QFile::copy(SONVIA_BIN_DIR "/sonvia-convert", programDir_.filePath("sonvia-convert")));
    QFile::setPermissions(programDir_.filePath("sonvia-convert"),
                          QFile::ReadOwner | QFile::ExeOwner);
  }
  // Converts the source in the window with format; the outputs' names.
  QStringList ConvertInWindow(int format) {
    Add({source_});
    f1()->OutDir->setText(out_);
    f1()->cbFormat->setCurrentIndex(format);
    f1()->BitBtn1->click();
    f1()->BitBtn8->click();  // a failed entry stays in the list
    return QDir(out_).entryList(QDir::Files);
  }
  // Converts the source with sonvia-convert, run in the settings file's folder.
  QStringList ConvertOnCommandLine(const QString& format) {
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(programDir_.filePath("sonvia-convert"), {source_, "-f", format, "-o", out_});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QDir(out_).entryList(QDir::Files);
  }
  // The encoder's arguments, its temporary output (a hidden name, or an unnamed file's
  // descriptor) put in place of the final one.
  QStringList Arguments(const QString& program) const {
    QStringList args = stubs_.Arguments(program);
    for (QString& a : args) {
      if (a.startsWith(out_ + "/.sonvia-")) a = "TEMP." + QFileInfo(a).suffix();
      if (a.startsWith("/proc/self/fd/")) a = "TEMP";
    }
    return args;
  }
  void Clear() {
    for (const QString& name : QDir(out_).entryList(QDir::Files))
      QFile::remove(out_ + "/" + name);
  }

  StubEncoders stubs_;
  QTemporaryDir programDir_;
  QString out_, source_;
};

TEST_F(WindowAndCommandLine, ReadTheSettingsFileIntoTheSameEncoderSettings) {
  const SettingValues values = ReadSettingValues(IniFile(Path("settings.ini").toStdString()));
  EXPECT_TRUE(convert::EncoderSettingsFrom(values) == f1()->CurrentEncoderSettings());
}

TEST_F(WindowAndCommandLine, WriteByteIdenticalWavFilesUnderTheSameName) {
  const QStringList window = ConvertInWindow(1);
  ASSERT_EQ(window, QStringList{"Titel  Zwei (Künstler Q, 3).wav"});
  const QByteArray bytes = ReadFile(out_ + "/" + window.front());
  Clear();
  EXPECT_EQ(ConvertOnCommandLine("wav"), window);
  EXPECT_EQ(ReadFile(out_ + "/" + window.front()), bytes);
  EXPECT_GT(bytes.size(), 44);
}

TEST_F(WindowAndCommandLine, StartTheEncodersWithTheSameArguments) {
  const struct {
    int format;
    const char* name;
    const char* program;
  } formats[] = {
      {0, "mp3", "lame"}, {3, "ogg", "oggenc"}, {4, "aac", "faac"}, {5, "mp2", "sonvia-mp2"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    stubs_.Add(f.program);
    ConvertInWindow(f.format);
    const QStringList window = Arguments(f.program);
    ASSERT_FALSE(window.isEmpty());
    QFile::remove(stubs_.Dir() + "/" + f.program + ".args");
    Clear();
    ConvertOnCommandLine(f.name);
    EXPECT_EQ(Arguments(f.program), window);
    Clear();
  }
}

}  // namespace
}  // namespace sonvia::test
