/*
 * Converts a small nested library and compares the relative paths below the output folder with the
 * tree expected there. The fixture turns on unchanged names and the folder-tree option and builds
 * four WAV files; each test then changes single options before the batch runs. One test runs the
 * command-line program on the same library and compares its files with the window's.
 */
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>

#include "BatchFixture.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

// A music library dropped as one folder comes out as the same tree of folders.
class KeepTree : public BatchTestBase {
 protected:
  void SetUp() override {
    BatchTestBase::SetUp();
    // Output names then come from the file names alone, which makes the expected trees
    // predictable.
    f2()->rbNamingNoChange->setChecked(true);
    f2()->cbKeepFolderTree->setChecked(true);
    library_ = MakeDir("Musik");
    // Three levels, the same file names in different albums.
    for (const char* track : {"Rock/Anna/Erstes/01.wav", "Rock/Anna/Zweites/01.wav",
                              "Jazz/Bert/Live/01.wav", "Jazz/Bert/Live/02.wav"}) {
      const QString path = library_ + "/" + track;
      QDir().mkpath(QFileInfo(path).path());
      MakeTone(path, 0.2, 44100, 2);
    }
  }
  // Every file below folder, relative to it, sorted.
  static QStringList Tree(const QString& folder) {
    QStringList files;
    // Hidden files are listed too, so a leftover with a leading dot would fail a comparison.
    // Linked folders are not entered, as the iterator is not told to follow them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
      files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so the lists are comparable only once sorted.
    files.sort();
    return files;
  }
  void ConvertDropped(const QStringList& paths) {
    f1()->AddPaths(paths);
    f1()->BitBtn1->click();
  }

  QString library_;
};

TEST_F(KeepTree, ADroppedTreeConvertsIntoTheSameTreeAndASingleFileIntoTheFolderItself) {
  const QString single = Path("Einzeln.wav");
  MakeTone(single, 0.2, 44100, 2);
  ConvertDropped({library_, single});
  // The dropped folder's own name, "Musik", is not part of the output paths; the tree starts below
  // it.
  EXPECT_EQ(Tree(out_),
            QStringList({"Einzeln.wav", "Jazz/Bert/Live/01.wav", "Jazz/Bert/Live/02.wav",
                         "Rock/Anna/Erstes/01.wav", "Rock/Anna/Zweites/01.wav"}));
  EXPECT_EQ(sp().messages.back().text, "Vorgang erfolgreich beendet.");
}

TEST_F(KeepTree, OffTheOutputsLandFlatAndCountUp) {
  f2()->cbKeepFolderTree->setChecked(false);
  ConvertDropped({library_});
  // Three albums have a 01.wav, so two of them get a number. "01 (2).wav" sorts before "01.wav"
  // because a space comes before a dot.
  EXPECT_EQ(Tree(out_), QStringList({"01 (2).wav", "01 (3).wav", "01.wav", "02.wav"}));
}

TEST_F(KeepTree, BesideTheSourcesAndWithDeletingTheOptionChangesNothingElse) {
  f1()->OutDir->setText("[Eingabeverzeichnis]");
  f1()->cbFormat->setCurrentIndex(0);  // MP3, beside each source
  qputenv("PATH", QByteArray(SONVIA_BIN_DIR) + ":" + qgetenv("PATH"));
  f2()->cbDeleteAfterConverting->setChecked(true);
  ConvertDropped({library_});
  // The WAV sources are gone and only the MP3 files remain, which become the sources of the second
  // run.
  EXPECT_EQ(Tree(library_), QStringList({"Jazz/Bert/Live/01.mp3", "Jazz/Bert/Live/02.mp3",
                                         "Rock/Anna/Erstes/01.mp3", "Rock/Anna/Zweites/01.mp3"}));
  // Deleting the sources deletes files, never folders.
  f1()->OutDir->setText(out_);
  f1()->cbFormat->setCurrentIndex(1);
  ConvertDropped({library_});
  EXPECT_EQ(Tree(library_), QStringList());
  EXPECT_TRUE(QDir(library_ + "/Rock/Anna/Erstes").exists());
  EXPECT_EQ(Tree(out_).size(), 4);
}

TEST_F(KeepTree, NoLinkLeadsAFolderOutOfTheOutputFolder) {
  const QString elsewhere = MakeDir("elsewhere");
  MakeTone(elsewhere + "/fremd.wav", 0.2, 44100, 2);
  // A link inside the library to a folder outside it is not followed.
  ASSERT_EQ(::symlink(elsewhere.toUtf8().constData(), (library_ + "/Link").toUtf8().constData()),
            0);
  // A link inside the output folder where a tree folder would go, pointing outside.
  ASSERT_EQ(::symlink(elsewhere.toUtf8().constData(), (out_ + "/Rock").toUtf8().constData()), 0);
  ConvertDropped({library_});
  EXPECT_EQ(Tree(elsewhere), QStringList({"fremd.wav"})) << "nothing made outside";
  // The linked Rock folder is not entered by Tree, so what was written through it would show only
  // in the check above.
  EXPECT_EQ(Tree(out_), QStringList({"Jazz/Bert/Live/01.wav", "Jazz/Bert/Live/02.wav"}));
  EXPECT_EQ(f1()->FileList->count(), 2) << "the two Rock entries failed and stay";
}

TEST_F(KeepTree, SonviaConvertMakesTheSameTreeAsTheWindow) {
  ConvertDropped({library_});
  const QStringList window = Tree(out_);
  const QString cliOut = MakeDir("cli-out");
  QProcess p;
  p.setWorkingDirectory(dir_.path());
  p.start(SONVIA_BIN_DIR "/sonvia-convert",
          {"--keep-tree", "--keep-names", "-f", "wav", "-o", cliOut, library_});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(Tree(cliOut), window);
  // Equal trees could still hide different audio, so each pair is also compared byte for byte.
  for (const QString& file : window)
    EXPECT_EQ(ReadFile(cliOut + "/" + file), ReadFile(out_ + "/" + file)) << file.toStdString();
}

}  // namespace
}  // namespace sonvia::test
