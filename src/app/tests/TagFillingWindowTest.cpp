/*
 * Puts tagged audio files into the window's list and compares the cells of each row with the
 * expected texts. ffmpeg makes the files and writes their tags, except for the ID3v1 tag, which is
 * built byte by byte and appended. The files are added in one call, and their order there decides
 * the row in which each is expected.
 */
#include <QFile>

#include "AppFixture.h"

namespace sonvia::test {
namespace {

class TagFilling : public AppTest {
 protected:
  // Columns 1 to 6 hold artist, title, album, genre, year and track; column 0 has the file name.
  // Cell takes the column first, then the row.
  QStringList Row(int row) {
    QStringList cells;
    for (int c = 1; c <= 6; ++c)
      cells << f1()->Cell(c, row);
    return cells;
  }
  // ffmpeg wants the option repeated for each tag, so two entries become four arguments.
  static QStringList Metadata(const QStringList& keyValues) {
    QStringList args;
    for (const QString& kv : keyValues)
      args << "-metadata" << kv;
    return args;
  }
};

// An ID3v1 tag as Windows-1252 bytes: title, artist, album, year, comment, track, genre.
QByteArray Id3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                 const QByteArray& year, int track, int genre) {
  // The sizes must add up to the fixed 128 bytes of an ID3v1 tag: 3 + 3 * 30 + 4 + 28 + 3. Longer
  // fields are cut and shorter ones filled with zeros.
  QByteArray tag("TAG");
  for (const QByteArray& field : {title, artist, album})
    tag += field.leftJustified(30, '\0', true);
  tag += year.leftJustified(4, '\0', true);
  tag += QByteArray(28, '\0');
  // This zero byte marks the next one as a track number (ID3v1.1); otherwise both would belong to
  // the comment.
  tag += '\0';
  tag += static_cast<char>(track);
  tag += static_cast<char>(genre);
  return tag;
}

TEST_F(TagFilling, EachKindFillsItsRowWithUmlauts) {
  const QString id3v2 = Path("v2.mp3"), id3v1 = Path("v1.MP3"), ogg = Path("c.ogg"),
                wma = Path("d.wma"), flac = Path("e.flac");
  MakeTone(id3v2, 0.3, 44100, 2,
           QStringList{"-c:a", "libmp3lame", "-id3v2_version", "3"} +
               Metadata({"title=Grüße", "artist=Künstlerin Ä", "album=Straße", "genre=Rock",
                         "date=2006", "track=7/12"}));
  // Version 0 keeps ffmpeg from writing an ID3v2 tag, so the cells can come only from the tag
  // appended below, at the end of the file where ID3v1 belongs.
  MakeTone(id3v1, 0.3, 44100, 2, {"-c:a", "libmp3lame", "-id3v2_version", "0", "-f", "mp3"});
  QFile v1(id3v1);
  ASSERT_TRUE(v1.open(QIODevice::Append));
  // The literal is split before "e" because a hex escape takes in all hex digits that follow:
  // "\xdfe" would be one character.
  v1.write(
      Id3v1("Gr\xfc\xdf"
            "e",
            "K\xfcnstler", "\xc4rger", "1999", 5, 17));
  v1.close();
  MakeTone(ogg, 0.3, 44100, 2,
           QStringList{"-c:a", "libvorbis"} +
               Metadata({"TITLE=Öl", "ARTIST=Ärzte", "ALBUM=Über", "GENRE=Punk", "DATE=2004-05-01",
                         "TRACKNUMBER=3/9"}));
  MakeTone(wma, 0.3, 44100, 2,
           QStringList{"-c:a", "wmav2", "-b:a", "64k"} +
               Metadata({"title=Frühling", "artist=Müller", "WM/AlbumTitle=Jahreszeiten",
                         "WM/Genre=Klassik", "WM/Year=1723", "WM/Track=4"}));
  MakeTone(
      flac, 0.3, 44100, 2,
      QStringList{"-c:a", "flac"} + Metadata({"title=Bäche", "artist=Quellbach", "album=Wässer",
                                              "genre=Ambient", "date=2001-02-03", "track=2/10"}));
  Add({id3v2, id3v1, ogg, wma, flac});
  // The total is dropped from the track, so "7/12" gives "7". The Ogg date stays whole, while the
  // FLAC date "2001-02-03" is cut to its year.
  EXPECT_EQ(Row(1), QStringList({"Künstlerin Ä", "Grüße", "Straße", "Rock", "2006", "7"}));
  EXPECT_EQ(Row(2), QStringList({"Künstler", "Grüße", "Ärger", "Rock", "1999", "5"}));
  EXPECT_EQ(Row(3), QStringList({"Ärzte", "Öl", "Über", "Punk", "2004-05-01", "3"}));
  EXPECT_EQ(Row(4), QStringList({"Müller", "Frühling", "Jahreszeiten", "Klassik", "1723", "4"}));
  EXPECT_EQ(Row(5), QStringList({"Quellbach", "Bäche", "Wässer", "Ambient", "2001", "2"}));
  EXPECT_EQ(f1()->Cell(0, 2), "v1.MP3");
}

TEST_F(TagFilling, FilesWithoutTagsGetEmptyTextsOrKeepTheirCells) {
  const QString mp3 = Path("bare.mp3"), ogg = Path("short.ogg");
  MakeTone(mp3, 0.3, 44100, 2, {"-c:a", "libmp3lame", "-id3v2_version", "0"});
  WriteFile(ogg, "too short for an Ogg file");
  Add({mp3, ogg});
  // A readable MP3 without tags gives track "0"; the unreadable Ogg file leaves even that cell
  // empty.
  EXPECT_EQ(Row(1), QStringList({"", "", "", "", "", "0"}));
  EXPECT_EQ(Row(2), QStringList({"", "", "", "", "", ""}));
}

}  // namespace
}  // namespace sonvia::test
