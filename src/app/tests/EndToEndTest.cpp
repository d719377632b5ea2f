/*
 * Puts generated and stored audio files through the main window's own controls and probes what
 * comes out. The parameterised test runs once per output format: it builds one source of each
 * type, types six tag cells per row, clicks the convert button and compares every output with its
 * source and row. Two further tests share the fixture and cover resampling to WMA and genre
 * numbers. Settings and files come before the table cells, because a row can be filled only once
 * its file is in the list. The click returns after the batch has ended, so results are read
 * directly afterwards.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include "AppFixture.h"
#include "RadioGroup.h"
#include "TForm2.h"
#include "TagFilling.h"

namespace sonvia::test {
namespace {

// The twelve source types: made with ffmpeg, or real files where ffmpeg writes none.
struct SourceType {
  const char* name;
  // An empty string means the tone is generated with codecArgs. The test looks at the first
  // character, so this must not be null.
  const char* fixture;
  // Split at single spaces, so no argument may itself contain a space.
  const char* codecArgs;
};
const SourceType kSources[] = {
    {"s_mp3.mp3", "", "-c:a libmp3lame -b:a 160k"},
    {"s_wav.wav", "", "-c:a pcm_s16le"},
    {"s_ogg.ogg", "", "-c:a libvorbis"},
    {"s_mp2.mp2", "", "-c:a mp2"},
    {"s_mp1.mp1", "mp1-mpeg1-44k.mp1", ""},
    {"s_aiff.aiff", "", "-c:a pcm_s16be"},
    {"s_wma.wma", "", "-c:a wmav2 -b:a 128k"},
    {"s_aac.aac", "", "-c:a aac"},
    {"s_mp4.mp4", "", "-c:a aac"},
    {"s_flac.flac", "", "-c:a flac"},
    {"s_mpc.mpc", "mpc-sv7-click-notags.mpc", ""},
    {"s_ape.ape", "ape-399-notags.ape", ""},
};

struct Target {
  int format;
  // Position in the AAC container list. It is set for every target, but only the rows with format
  // 4 vary it.
  int aacIndex;
  const char* extension;
  const char* codec;
  bool tags;
  bool ownReader;  // Sonvia reads this output's tags back
  int rate = 0;    // the output's sample rate; 0: the source's
};

class EndToEnd : public AppTest, public testing::WithParamInterface<Target> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The real programs: lame and oggenc from the system, faac and sonvia-mp2 from the build.
    oldPath_ = qgetenv("PATH");
    // Placed in front so that the build's programs win over installed ones of the same name. The
    // environment belongs to the whole process, which is why TearDown puts the old value back.
    qputenv("PATH", QByteArray(SONVIA_BIN_DIR) + ":" + oldPath_);
  }
  void TearDown() override {
    qputenv("PATH", oldPath_);
    AppTest::TearDown();
  }
  void UseStereoAndUsualBitrates() {
    // These are list positions, not values: reordering a combo box's entries would change what the
    // tests ask for without any error here.
    f2()->cbMP3Bitrate->setCurrentIndex(11);
    f2()->cbMP3Channels->setCurrentIndex(2);
    f2()->cbMP3Quality->setCurrentIndex(5);
    f2()->cbOGGChannels->setCurrentIndex(1);
    f2()->JvxSlider2->setValue(40);
    f2()->JvxSlider4->setValue(100);
    f2()->rgWMAMode->setItemIndex(0);
    f2()->cbWMAConstantBitrate->setCurrentIndex(11);
    f2()->cbWMAChannels->setCurrentIndex(1);
    f2()->rgMP2Mode->setItemIndex(0);
    f2()->cbMP2ConstantBitrate->setCurrentIndex(9);
    f2()->cbMP2Channels->setCurrentIndex(1);
  }
  static QStringList RowFor(int i) {
    // The number i counts from 0 and the track from 1, so row 0 has title "Grüße aus Köln 0" and
    // track "1". The order is that of table columns 1 to 6, and the umlauts show up any wrong text
    // encoding.
    return {QStringLiteral("Künstlerin Ärger %1").arg(i),
            QStringLiteral("Grüße aus Köln %1").arg(i),
            QStringLiteral("Straße"),
            QStringLiteral("Rock"),
            QStringLiteral("2006"),
            QString::number(i + 1)};
  }
  QByteArray oldPath_;
};

TEST_P(EndToEnd, EverySourceTypeConvertsWithItsTags) {
  const Target& t = GetParam();
  QStringList sources;
  for (const SourceType& s : kSources) {
    const QString path = Path(QString::fromLatin1(s.name));
    if (*s.fixture) {
      ASSERT_TRUE(QFile::copy(QStringLiteral(SONVIA_TESTDATA_DIR "/app/") + s.fixture, path));
    } else {
      MakeTone(path, 1.5, 44100, 2, QString::fromLatin1(s.codecArgs).split(' '));
    }
    sources << path;
  }
  const QString out = MakeDir("Ausgabe \"neu\" ä");  // the encoders take odd paths too
  f1()->OutDir->setText(out);
  f1()->cbFormat->setCurrentIndex(t.format);
  f2()->cbAACOutFormat->setCurrentIndex(t.aacIndex);
  f2()->NamingMask->setText("[Track-Nr] [Titel]");
  UseStereoAndUsualBitrates();
  Add(sources);
  for (int i = 0; i < sources.size(); ++i) {
    const QStringList row = RowFor(i);
    // Table row 0 holds the headings and column 0 the file name, so source i is row i + 1 and the
    // tags start at column 1.
    for (int c = 1; c <= 6; ++c)
      f1()->SetCell(c, i + 1, row[c - 1]);
  }
  f1()->BitBtn1->click();
  // Comparing the whole list also rules out any further message box, such as a warning or a list
  // of failures.
  EXPECT_EQ(MessageTexts(), QStringList({"Vorgang erfolgreich beendet."}));

  for (int i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].toStdString());
    const QStringList row = RowFor(i);
    // Built the way the naming mask says: for i = 0 and MP3 this is "1 Grüße aus Köln 0.mp3".
    // Different tracks and titles keep the twelve outputs from colliding.
    const QString output = QStringLiteral("%1/%2 %3%4").arg(out, row[5], row[1], t.extension);
    ASSERT_TRUE(QFile::exists(output)) << output.toStdString();
    const ProbeInfo in = Probe(sources[i]);
    const ProbeInfo got = Probe(output);
    EXPECT_EQ(got.codec, t.codec);
    EXPECT_EQ(got.sampleRate, t.rate != 0 ? t.rate : in.sampleRate);
    EXPECT_EQ(got.channels, 2);
    // Lossy codecs work in whole frames and may pad; an MP3 frame of 1152 samples lasts about 26
    // ms at 44100 Hz. Lengths therefore agree only roughly.
    EXPECT_NEAR(got.duration, in.duration, 0.1);
    if (t.tags) {
      // All six cells arrive; ffprobe names WMA's year and track as they are stored.
      const QStringList expected = {"artist=" + row[0], "title=" + row[1], "album=" + row[2],
                                    "genre=" + row[3],  "date=" + row[4],  "track=" + row[5]};
      for (const QString& tag : expected) {
        // The key is cut off and replaced, so "date=2006" becomes "wm/year=2006". The "/0" form
        // below accepts a track stored with a total of zero, as in "track=1/0".
        const QString wma = tag.startsWith("date=")    ? "wm/year=" + tag.mid(5)
                            : tag.startsWith("track=") ? "wm/track=" + tag.mid(6)
                                                       : tag;
        EXPECT_TRUE(got.tags.contains(tag) || got.tags.contains(tag + "/0") ||
                    got.tags.contains(wma))
            << tag.toStdString() << " in " << got.tags.join("; ").toStdString();
      }
    }
    if (t.ownReader) {
      // The cells read back have no file-name column, so index 0 is the artist, as in RowFor.
      auto cells = ReadTagCells(output.toStdString());
      ASSERT_TRUE(cells.has_value());
      for (int c = 0; c < 6; ++c)
        EXPECT_EQ(QString::fromStdString((*cells)[c]), row[c]) << c;
    }
  }
}

// Zero crossings per second of the first channel: twice the tone's frequency.
double CrossingsPerSecond(const QByteArray& s16, int channels, int rate) {
  auto* x = reinterpret_cast<const qint16*>(s16.constData());
  // Two bytes a sample, channels interleaved: 176400 bytes of stereo are 44100 frames, and frame i
  // starts at sample i * channels.
  const qsizetype frames = s16.size() / 2 / channels;
  int crossings = 0;
  for (qsizetype i = 1; i < frames; ++i) {
    // Zero counts as positive, so a wave that touches zero from above and rises again adds no
    // crossing.
    if ((x[(i - 1) * channels] < 0) != (x[i * channels] < 0)) ++crossings;
  }
  // Empty input gives 0 instead of a division by zero; the pitch check then fails.
  return frames ? crossings * static_cast<double>(rate) / frames : 0;
}

// Run without a parameter, so GetParam must not be called in this test or the next.
TEST_F(EndToEnd, AMonoSourceAtAnotherRateKeepsItsPitchAndLengthInWma) {
  const QString source = Path("mono22.wav");
  MakeTone(source, 2, 22050, 1, {"-c:a", "pcm_s16le"});
  const QString out = MakeDir("out");
  f1()->OutDir->setText(out);
  f1()->cbFormat->setCurrentIndex(2);
  f2()->rbNamingNoChange->setChecked(true);
  UseStereoAndUsualBitrates();
  Add({source});
  f1()->BitBtn1->click();
  const ProbeInfo got = Probe(out + "/mono22.wma");
  EXPECT_EQ(got.codec, "wmav2");
  EXPECT_EQ(got.sampleRate, 44100);
  EXPECT_EQ(got.channels, 2);
  const QByteArray pcm = FfmpegDecode(out + "/mono22.wma");
  // Four bytes a frame (two channels of 16 bits): two seconds are about 352800 bytes. This relies
  // on the rate and channels checked above.
  EXPECT_NEAR(pcm.size() / 4 / 44100.0, 2.0, 0.1);
  // Fed at the wrong rate the tone would read as 440 or 1760 Hz; coding noise adds a few.
  EXPECT_NEAR(CrossingsPerSecond(pcm, 2, 44100), 880, 60);
}

TEST_F(EndToEnd, GenreNumbersOutsideLamesListStillConvertToMp3) {
  const QStringList genres = {"255", "148", "2024", "-1"};
  QStringList sources;
  for (int i = 0; i < genres.size(); ++i) {
    sources << Path(QStringLiteral("g%1.wav").arg(i));
    MakeTone(sources.back(), 0.5, 44100, 2, {"-c:a", "pcm_s16le"});
  }
  const QString out = MakeDir("out");
  f1()->OutDir->setText(out);
  f1()->cbFormat->setCurrentIndex(0);
  f2()->NamingMask->setText("[Interpret] - [Titel]");
  Add(sources);
  for (int i = 0; i < genres.size(); ++i) {
    f1()->SetCell(1, i + 1, QStringLiteral("Band"));
    f1()->SetCell(2, i + 1, QStringLiteral("Titel %1").arg(i));
    // The genre goes in as a bare number. The test asks that the file converts and keeps its
    // title, not what becomes of the genre.
    f1()->SetCell(4, i + 1, genres[i]);
  }
  f1()->BitBtn1->click();
  EXPECT_EQ(MessageTexts(), QStringList({"Vorgang erfolgreich beendet."}));
  for (int i = 0; i < genres.size(); ++i) {
    SCOPED_TRACE(genres[i].toStdString());
    // The artist is the same in all rows, so only the number in the title keeps the names apart:
    // "Band - Titel 0.mp3" to "Band - Titel 3.mp3".
    const ProbeInfo got = Probe(QStringLiteral("%1/Band - Titel %2.mp3").arg(out).arg(i));
    EXPECT_EQ(got.codec, "mp3");
    EXPECT_TRUE(got.tags.contains(QStringLiteral("title=Titel %1").arg(i)))
        << got.tags.join("; ").toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryOutputFormat, EndToEnd,
    testing::Values(
        Target{0, 0, ".mp3", "mp3", true, true}, Target{1, 0, ".wav", "pcm_s16le", false, false},
        Target{2, 0, ".wma", "wmav2", true, true, 44100},
        Target{3, 0, ".ogg", "vorbis", true, true}, Target{4, 0, ".aac", "aac", false, false},
        Target{4, 1, ".mp4", "aac", true, false}, Target{4, 2, ".m4a", "aac", true, false},
        Target{4, 3, ".m4b", "aac", true, false}, Target{5, 0, ".mp2", "mp2", true, false},
        Target{6, 0, ".flac", "flac", true, false},
        Target{7, 0, ".opus", "opus", true, false, 48000},
        Target{8, 0, ".m4a", "alac", true, false}),
    [](const testing::TestParamInfo<Target>& p) {
      // Test names may not contain a dot, so the extension's first character is skipped. ALAC
      // needs its own name because ".m4a" already names the AAC target, and names must be unique.
      return std::string(p.param.codec == std::string("alac") ? "alac" : p.param.extension + 1);
    });

}  // namespace
}  // namespace sonvia::test
