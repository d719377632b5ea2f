// The window started as the installed sonvia starts, run from PREFIX/bin of an installed tree
// (install_tests copies this program there and runs it from another folder, with a PATH that
// holds none of the project's programs).
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <string>

#include "ProgramLookup.h"
#include "StartFixture.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

// cleanPath folds the ".." away as text, so PREFIX/bin/../lib/sonvia becomes PREFIX/lib/sonvia.
// The comparison below is by string, so the lookup has to return that same spelling.
QString PrivateFolder() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/sonvia");
}

TEST(InstalledProgram, FindsItsEncoderProgramsInThePrivateFolderOnly) {
  const char* path = std::getenv("PATH");
  // Without a PATH the lookup at the end of the loop would have nothing to search, so the test
  // stops here.
  ASSERT_NE(path, nullptr);
  for (const char* name : {"faac", "sonvia-mp2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(QString::fromStdString(FindProgram(name)), PrivateFolder() + "/" + name);
    EXPECT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + "/" + name));
    EXPECT_EQ(FindProgram(name, std::string(), path), "") << "on PATH";
  }
}

// One conversion to run: format and aacIndex are positions in the two combo boxes, extension and
// codec are what the output must show. The codec also names the test instance, so it has to be
// unique and made of letters, digits or underscores.
struct Target {
  int format;
  int aacIndex;
  const char* extension;
  const char* codec;
};

class InstalledConversion : public StartTest, public testing::WithParamInterface<Target> {};

TEST_P(InstalledConversion, ConvertsAFileGivenAtStart) {
  const Target& t = GetParam();
  // The output is expected to be named from these tags, "Anna - Grüße", and not from Quelle.mp3.
  // The umlaut and the ß have to survive both in the file name and in the title tag.
  MakeTone(Path("Quelle.mp3"), 1.0, 44100, 2,
           {"-c:a", "libmp3lame", "-metadata", "artist=Anna", "-metadata", "title=Grüße"});
  const QString out = MakeDir("Ausgabe");
  StartWith({"--settings-dir", "Einstellungen", "Quelle.mp3"});
  ASSERT_EQ(Entries(), QStringList{Path("Quelle.mp3")});
  f1()->OutDir->setText(out);
  f1()->cbFormat->setCurrentIndex(t.format);
  f2()->cbAACOutFormat->setCurrentIndex(t.aacIndex);
  f1()->BitBtn1->click();
  EXPECT_EQ(MessageTexts(), QStringList({"Vorgang erfolgreich beendet."}));
  const QString output = out + "/Anna - Grüße" + t.extension;
  ASSERT_TRUE(QFile::exists(output)) << QDir(out).entryList().join(", ").toStdString();
  const ProbeInfo probe = Probe(output);
  EXPECT_EQ(probe.codec, t.codec);
  // Encoders write whole frames, about 23 ms each for AAC and 26 ms for MP2 at 44100 Hz, so the
  // length may differ a little from the source.
  EXPECT_NEAR(probe.duration, 1.0, 0.1);
  EXPECT_TRUE(probe.tags.contains("title=Grüße")) << probe.tags.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(AacAndMp2, InstalledConversion,
                         testing::Values(Target{4, 2, ".m4a", "aac"}, Target{5, 0, ".mp2", "mp2"}),
                         [](const auto& target) { return std::string(target.param.codec); });

TEST_F(StartTest, InstalledSettingsGoWhereTheDesktopEntrySays) {
  qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
  StartWith({"--xdg-settings"});
  // The handler has to be in place before the click below, because that click opens the dialog it
  // answers.
  sp().onModal = [&](QDialog&) { f2()->BitBtn1->click(); };
  f1()->BitBtn9->click();
  EXPECT_TRUE(QFile::exists(Path("config/sonvia/settings.ini")));
  EXPECT_FALSE(QFile::exists(Path("settings.ini")));
}

}  // namespace
}  // namespace sonvia::test
