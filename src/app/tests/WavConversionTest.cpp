/*
 * Converts one short source per row of the table at the end to WAV by working the main window,
 * then checks the output file. A source is copied from the test data or generated with ffmpeg. The
 * output's header fields are compared with the row and with each other, its samples with what the
 * ffmpeg tool decodes from the same source. The output is read right after the button click, so
 * the test relies on the conversion being over when click() returns.
 */
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdlib>

#include "AppFixture.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

struct Source {
  const char* name;     // file name in the test folder
  // A row with a fixture must state that file's real rate and channels, since the WAV header is
  // checked against them.
  const char* fixture;  // copied from testdata/app, or made with ffmpeg when empty
  int rate, channels;
  // Split at spaces, so no single argument can contain one; unused for a fixture.
  const char* codecArgs;
  int bits;
};

class WavConversion : public AppTest, public testing::WithParamInterface<Source> {};

// Largest difference between two 16-bit (or 8-bit) PCM buffers over their common length.
int MaxDifference(const QByteArray& a, const QByteArray& b, int bits) {
  int worst = 0;
  // 8-bit WAV samples are unsigned. Read as signed chars, the neighbours 127 and 128 would seem
  // 255 apart.
  if (bits == 8) {
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
      worst = std::max(worst, std::abs(static_cast<quint8>(a[i]) - static_cast<quint8>(b[i])));
    }
    return worst;
  }
  auto* x = reinterpret_cast<const qint16*>(a.constData());
  auto* y = reinterpret_cast<const qint16*>(b.constData());
  // Half the byte count gives the samples; the caller checks the difference in length itself.
  for (qsizetype i = 0; i < std::min(a.size(), b.size()) / 2; ++i) {
    worst = std::max(worst, std::abs(x[i] - y[i]));
  }
  return worst;
}

TEST_P(WavConversion, GivesTheRightHeaderAndTheDecodedSamples) {
  const Source& s = GetParam();
  const QString source = Path(QString::fromLatin1(s.name));
  if (*s.fixture) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONVIA_TESTDATA_DIR "/app/") + s.fixture, source));
  } else {
    MakeTone(source, 1.5, s.rate, s.channels,
             QString::fromLatin1(s.codecArgs).split(' ', Qt::SkipEmptyParts));
  }
  const QString out = MakeDir("out");
  f1()->OutDir->setText(out);
  f1()->cbFormat->setCurrentIndex(1);
  // The output keeps the source's base name, which the path built below depends on.
  f2()->rbNamingNoChange->setChecked(true);
  Add({source});
  f1()->BitBtn1->click();

  const QString output = out + "/" + QFileInfo(source).completeBaseName() + ".wav";
  WavInfo w = ReadWav(output);
  ASSERT_TRUE(w.ok) << output.toStdString();
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, s.channels);
  EXPECT_EQ(w.sampleRate, static_cast<quint32>(s.rate));
  EXPECT_EQ(w.bits, s.bits);
  // 16-bit stereo gives 4 bytes per sample frame, 8-bit mono gives 1.
  EXPECT_EQ(w.blockAlign, s.channels * s.bits / 8);
  EXPECT_EQ(w.byteRate, w.blockAlign * w.sampleRate);
  // The RIFF size leaves out the first 8 bytes of the file, the data size the 44-byte header, so
  // nothing may follow the samples.
  EXPECT_EQ(w.riffSize, w.fileSize - 8);
  EXPECT_EQ(w.dataSize, w.fileSize - 44);
  ASSERT_GT(w.dataSize, 0u);

  const QByteArray expected = FfmpegDecode(source, s.bits == 8 ? "u8" : "s16le");
  ASSERT_FALSE(expected.isEmpty());
  // Same decoders as the ffmpeg tool: the same sound, to a frame at the ends.
  const qint64 frame = w.blockAlign * 1152;
  // For 16-bit stereo the tolerance is 4 * 1152 = 4608 bytes.
  EXPECT_LE(std::abs(expected.size() - w.data.size()), frame);
  EXPECT_LE(MaxDifference(expected, w.data, s.bits), 1);
}

INSTANTIATE_TEST_SUITE_P(
    EverySourceType, WavConversion,
    testing::Values(Source{"tone.mp3", "", 44100, 2, "-c:a libmp3lame -b:a 128k", 16},
                    Source{"tone.wav", "", 44100, 2, "-c:a pcm_s16le", 16},
                    Source{"tone8.wav", "", 22050, 1, "-c:a pcm_u8", 8},
                    Source{"tone.ogg", "", 44100, 2, "-c:a libvorbis", 16},
                    Source{"tone.mp2", "", 48000, 2, "-c:a mp2", 16},
                    Source{"tone.mp1", "mp1-mpeg1-44k.mp1", 44100, 2, "", 16},
                    Source{"tone.aiff", "", 44100, 2, "-c:a pcm_s16be", 16},
                    Source{"tone.wma", "", 44100, 2, "-c:a wmav2", 16},
                    Source{"tone.aac", "", 44100, 2, "-c:a aac", 16},
                    Source{"tone.mp4", "", 48000, 2, "-c:a aac", 16},
                    Source{"tone.flac", "", 44100, 2, "-c:a flac", 16},
                    Source{"tone.mpc", "mpc-sv7-click-notags.mpc", 44100, 2, "", 16},
                    Source{"tone.ape", "ape-399-notags.ape", 44100, 2, "", 16},
                    Source{"mono.flac", "", 44100, 1, "-c:a flac", 16},
                    Source{"six.flac", "", 48000, 6, "-c:a flac", 16},
                    Source{"hires.flac", "", 96000, 2, "-c:a flac", 16},
                    Source{"SHOUT.WAV", "", 8000, 2, "-c:a pcm_s16le", 16}),
    [](const testing::TestParamInfo<Source>& p) {
      // GoogleTest takes only letters, digits and underscores in these names, so tone.mp3 becomes
      // tone_mp3.
      std::string name = p.param.name;
      for (char& c : name) {
        if (c == '.') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace sonvia::test
