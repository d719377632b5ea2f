/*
 * Converts a tagged one-second FLAC, and in the last test a folder of other source types, through
 * the application's forms and reads the finished files back. SetUp makes the source and picks the
 * encoder settings; Convert then runs one batch and returns the path where the output should
 * stand. What ReadSourceTagCells, ReadCarriedTags and ffprobe find there is compared with the
 * literals handed to ffmpeg, so those literals and the expectations must change together.
 * editedTitle_ links a test to Convert: it sets both the title cell and the expected file name, so
 * it has to be assigned before the call.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "AppFixture.h"
#include "CarriedTags.h"
#include "SourceTagCells.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

// A tagged FLAC library file with its cover, converted through the window: the six cells and
// what players need to file an album travel to every output that can carry them.
class CarryOver : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Prepended, so a program in SONVIA_BIN_DIR wins over one of the same name elsewhere, while
    // the rest of PATH still supplies the other tools.
    qputenv("PATH", QByteArray(SONVIA_BIN_DIR) + ":" + qgetenv("PATH"));
    out_ = MakeDir("out");
    f1()->OutDir->setText(out_);
    f2()->seParallelJobs->setValue(0);
    f2()->cbOGGChannels->setCurrentIndex(1);
    f2()->cbMP3Channels->setCurrentIndex(1);
    f2()->cbMP3Bitrate->setCurrentIndex(11);
    // Index 2 is the .m4a container, which the ".m4a" entry in kTargets relies on; index 0 would
    // give a raw .aac without tags.
    f2()->cbAACOutFormat->setCurrentIndex(2);
    cover_ = Path("cover.png");
    ASSERT_EQ(test::Run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                   "color=c=orange:s=32x32", "-frames:v", "1", cover_}),
              0);
    source_ = Path("Lied.flac");
    // The cover is a second input: "0:a" maps the tone and "1" the picture. "-c:v copy" keeps the
    // PNG as it is, which the byte comparison with CoverBytes depends on.
    MakeTone(source_, 1, 44100, 2,
             {"-i",
              cover_,
              "-map",
              "0:a",
              "-map",
              "1",
              "-c:a",
              "flac",
              "-c:v",
              "copy",
              "-disposition:v",
              "attached_pic",
              "-metadata",
              "artist=Motörhead",
              "-metadata",
              "title=Grüße",
              "-metadata",
              "album=Äpfel",
              "-metadata",
              "genre=Rock",
              "-metadata",
              "date=2004",
              "-metadata",
              "track=3/12",
              "-metadata",
              "album_artist=Die Künstler",
              "-metadata",
              "disc=2/3",
              "-metadata",
              "composer=Jörg Bach"});
  }
  // Converts the source with format (a cbFormat index); the output's path.
  QString Convert(int format, const QString& extension) {
    // The check below compares the whole message list, so messages of an earlier conversion must
    // be gone first.
    sp().messages.clear();
    // The title is written to row 1 below, so the source has to be the first entry even when
    // Convert runs repeatedly in one test.
    f1()->BitBtn8->click();
    Add({source_});
    if (!editedTitle_.isEmpty()) f1()->SetCell(2, 1, editedTitle_);
    f1()->cbFormat->setCurrentIndex(format);
    f1()->BitBtn1->click();
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function that
    // returns void.
    EXPECT_EQ(MessageTexts(), QStringList({"Vorgang erfolgreich beendet."}));
    // The name follows the cell and not the source's tag: an edited "Ohne" in format 0 gives
    // "Motörhead - Ohne.mp3".
    const QString title = editedTitle_.isEmpty() ? QStringLiteral("Grüße") : editedTitle_;
    return out_ + "/Motörhead - " + title + extension;
  }
  QByteArray CoverBytes() const { return ReadFile(cover_); }

  QString out_, cover_, source_, editedTitle_;
};

struct Target {
  int format;
  const char* extension;
};
// Pairs each cbFormat index with the extension its output gets under the settings from SetUp.
constexpr Target kTargets[] = {{0, ".mp3"}, {3, ".ogg"}, {4, ".m4a"}, {2, ".wma"}, {5, ".mp2"}};

TEST_F(CarryOver, TheSourcesTagsFillItsRowAndNameItsOutputs) {
  Add({source_});
  QStringList row;
  // Columns 1 to 6 are artist, title, album, genre, year and track. The source's "3/12" shows as
  // "3": the total is not part of the cell.
  for (int c = 1; c <= 6; ++c)
    row << f1()->Cell(c, 1);
  EXPECT_EQ(row, QStringList({"Motörhead", "Grüße", "Äpfel", "Rock", "2004", "3"}));
}

TEST_F(CarryOver, EveryTaggedFormatGetsTheCellsTheCoverAndTheAlbumTags) {
  for (const Target& t : kTargets) {
    SCOPED_TRACE(t.extension);
    const QString output = Convert(t.format, t.extension);
    ASSERT_TRUE(QFile::exists(output)) << output.toStdString();
    const auto cells = ReadSourceTagCells(output.toStdString());
    ASSERT_TRUE(cells);
    EXPECT_EQ((*cells)[0], "Motörhead");
    EXPECT_EQ((*cells)[1], "Grüße");
    EXPECT_EQ((*cells)[2], "Äpfel");
    const CarriedTags carried = ReadCarriedTags(output.toStdString());
    // Fatal, since the next check indexes the first picture.
    ASSERT_EQ(carried.pictures.size(), 1u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(carried.pictures[0].data.data()),
                         static_cast<qsizetype>(carried.pictures[0].data.size())),
              CoverBytes());
    EXPECT_EQ(carried.First("ALBUMARTIST"), "Die Künstler");
    EXPECT_EQ(carried.First("COMPOSER"), "Jörg Bach");
    EXPECT_EQ(carried.First("DISCNUMBER"), "2/3");
    // ffprobe sees them too: the picture as an attached stream, the texts as tags.
    QByteArray streams;
    test::Run("ffprobe",
              {"-v", "error", "-show_entries", "stream=codec_type:stream_disposition=attached_pic",
               "-of", "csv=p=0", output},
              &streams);
    EXPECT_TRUE(streams.contains("video,1")) << streams.toStdString();
    // Lower-cased so that differences in letter case between formats don't matter; the texts
    // searched for below must therefore be lower case too.
    const QString tags = Probe(output).tags.join('\n').toLower();
    EXPECT_TRUE(tags.contains("die künstler")) << tags.toStdString();
    EXPECT_TRUE(tags.contains("jörg bach")) << tags.toStdString();
    QFile::remove(output);
  }
}

TEST_F(CarryOver, AnEditedCellWinsAndAnUntickedBoxCarriesOnlyTheCells) {
  editedTitle_ = QStringLiteral("Neuer Titel");
  const QString edited = Convert(0, ".mp3");
  EXPECT_EQ((*ReadSourceTagCells(edited.toStdString()))[1], "Neuer Titel");
  EXPECT_EQ(ReadCarriedTags(edited.toStdString()).First("COMPOSER"), "Jörg Bach");

  // From here on only the cells may travel: the title must still arrive, while the picture, album
  // artist and composer must not.
  f2()->cbCarryOverTags->setChecked(false);
  // A new title also means a new file name, so the loop can't pass by reading the "Neuer Titel"
  // file from above.
  editedTitle_ = QStringLiteral("Ohne");
  for (const Target& t : kTargets) {
    SCOPED_TRACE(t.extension);
    const QString output = Convert(t.format, t.extension);
    EXPECT_EQ((*ReadSourceTagCells(output.toStdString()))[1], "Ohne");
    const CarriedTags carried = ReadCarriedTags(output.toStdString());
    EXPECT_TRUE(carried.pictures.empty());
    EXPECT_TRUE(carried.First("ALBUMARTIST").empty());
    EXPECT_TRUE(carried.First("COMPOSER").empty());
  }
}

TEST_F(CarryOver, ASourceWithABrokenPictureConvertsWithItsOtherTags) {
  QByteArray flac = ReadFile(source_);
  const qsizetype mime = flac.indexOf("image/png");
  // indexOf gives -1 when the text is absent; this also keeps the index mime - 4 inside the array.
  ASSERT_GT(mime, 4);
  // A FLAC picture block stores the length as four big-endian bytes right before the MIME text.
  // "image/png" has 00 00 00 09 there; the change makes it 7F 00 00 09, or 2130706441.
  flac[mime - 4] = '\x7F';  // the picture's MIME type length now runs far past its block
  WriteFile(source_, flac);
  const QString output = Convert(0, ".mp3");
  ASSERT_TRUE(QFile::exists(output));
  const CarriedTags carried = ReadCarriedTags(output.toStdString());
  EXPECT_TRUE(carried.pictures.empty());
  EXPECT_EQ(carried.First("ALBUMARTIST"), "Die Künstler");
  EXPECT_EQ((*ReadSourceTagCells(output.toStdString()))[1], "Grüße");
}

TEST_F(CarryOver, AnMp3OutputCarriesItsTrueLength) {
  const QString output = Convert(0, ".mp3");
  QByteArray tlen;
  test::Run("ffprobe",
            {"-v", "error", "-show_entries", "format_tags=TLEN", "-of", "csv=p=0", output}, &tlen);
  // lame alone writes 4294967295 ms; the one-second source is 1000 ms long.
  EXPECT_EQ(tlen.trimmed(), "1000");
}

TEST_F(CarryOver, AFolderOfTheNewSourceTypesIsAddedWithItsTagsAndConverts) {
  const QString folder = MakeDir("neu");
  struct New {
    const char* name;
    QStringList codec;
  };
  // Opus appears under two extensions, and AIFF needs "-write_id3v2 1" because ffmpeg writes no
  // ID3 tag there by default.
  const New sources[] = {{"a.m4a", {"-c:a", "aac"}},
                         {"b.m4b", {"-c:a", "aac", "-f", "ipod"}},
                         {"c.opus", {"-c:a", "libopus"}},
                         {"d.oga", {"-c:a", "libopus"}},
                         {"e.aif", {"-write_id3v2", "1"}}};
  for (const New& n : sources) {
    const QString title = QString::fromUtf8(n.name).left(1);
    MakeTone(folder + "/" + n.name, 1, 48000, 2,
             n.codec + QStringList{"-metadata", "artist=Motörhead", "-metadata", "title=" + title,
                                   "-metadata", "date=2024-05-17", "-metadata", "track=7"});
  }
  f1()->AddPaths({folder});
  // Fatal, because the loop below indexes Entries() up to 4.
  ASSERT_EQ(Entries().size(), 5) << Entries().join(' ').toStdString();
  for (int row = 1; row <= 5; ++row) {
    SCOPED_TRACE(Entries()[row - 1].toStdString());
    EXPECT_EQ(f1()->Cell(1, row), "Motörhead");
    // The expected title comes from the entry's own path, "a" for ".../a.m4a", so the check
    // doesn't depend on the order in which the folder was read.
    EXPECT_EQ(f1()->Cell(2, row), Entries()[row - 1].section('/', -1).left(1));
    EXPECT_EQ(f1()->Cell(5, row), "2024");
    EXPECT_EQ(f1()->Cell(6, row), "7");
  }
  sp().messages.clear();
  f1()->cbFormat->setCurrentIndex(0);
  f1()->BitBtn1->click();
  EXPECT_EQ(MessageTexts(), QStringList({"Vorgang erfolgreich beendet."}));
  for (const char* title : {"a", "b", "c", "d", "e"}) {
    const QString output = out_ + "/Motörhead - " + title + ".mp3";
    ASSERT_TRUE(QFile::exists(output)) << title;
    // The tolerance leaves room for the padding that MP3 frames add; one frame of 1152 samples at
    // 48000 Hz lasts 24 ms.
    EXPECT_NEAR(Probe(output).duration, 1.0, 0.1) << title;
    // The cell showed only "2024", yet the full date of the source must reach the output.
    EXPECT_EQ(ReadCarriedTags(output.toStdString()).First("DATE"), "2024-05-17") << title;
  }
}

}  // namespace
}  // namespace sonvia::test
