/*
 * Runs conversions against stub encoders that record their arguments, input and environment, and
 * compares the records with what the dialog's settings should produce. SetUp makes a short WAV
 * source and puts it in the list with awkward tag texts; a test then adds a stub, sets the options
 * and calls Run. TagArgs builds the expected tag arguments, and WithFinalPath swaps the encoder's
 * temporary output path for the final one so that whole argument lists can be compared. The last
 * two tests cover a missing and a failing encoder, where the progress bars, the source and files
 * already in the output folder matter.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtEndian>

#include "AppFixture.h"
#include "RadioGroup.h"
#include "StubEncoder.h"
#include "TForm2.h"

namespace sonvia::test {
namespace {

// In the order of the grid's columns: artist, title, album, genre, year, track. The quotes,
// backslashes, outer blanks and leading dash would show up as changed or split arguments if a
// shell or an option parser got at them.
const QStringList kTags = {"Künstler \"Q\"", "Titel mit \\\" und \\", "  Album ", "-Rock", "", "7"};

class EncoderRoutine : public AppTest {
 protected:
  // Sets no encoder options, since FirstStartConvertsAtTheMarkedDefaults needs the dialog exactly
  // as it starts.
  void SetUp() override {
    AppTest::SetUp();
    // Blanks, quotes, backslashes and umlauts in the folder reach the encoder unchanged.
    out_ = MakeDir("out \"q\" \\ ä -x");
    f1()->OutDir->setText(out_);
    source_ = Path("src.wav");
    MakeTone(source_, 0.5, 44100, 2, {"-c:a", "pcm_s16le"});
    AddSource();
    // A mask without fields, so every output is named "out" whatever the tags hold.
    f2()->NamingMask->setText("out");
  }
  // Called again before each further Run in a test, so that every batch starts with one entry
  // carrying the same tags.
  void AddSource() {
    f1()->BitBtn8->click();  // a failed entry stays in the list
    Add({source_});
    for (int c = 1; c <= 6; ++c)
      f1()->SetCell(c, 1, kTags[c - 1]);
  }
  // Runs one batch with format; returns the recorded arguments of program.
  QStringList Run(int format, const QString& program) {
    f1()->cbFormat->setCurrentIndex(format);
    f1()->BitBtn1->click();
    // The stub for program must have been added beforehand. A batch that never started it is
    // reported here and not only as a puzzling difference in arguments.
    EXPECT_TRUE(stubs_.Ran(program)) << program.toStdString();
    return stubs_.Arguments(program);
  }
  QStringList TagArgs(const QStringList& options) const {
    QStringList args;
    // The options come title first but kTags artist first, so kOrder crosses the first two: "--tt"
    // gets kTags[1] and "--ta" gets kTags[0]. The result is always 12 arguments, which
    // OggArgumentsAndQualityNumbers counts on.
    for (int i = 0; i < 6; ++i)
      args << options[i] << kTags[kOrder[i]];
    return args;
  }
  static constexpr int kOrder[6] = {1, 0, 2, 3, 4, 5};  // title, artist, album, genre, year, track
  // The encoder writes under a temporary name beside the final one, with its extension: the
  // path argument is replaced by the final path when it is such a name.
  QStringList WithFinalPath(QStringList args, const QString& finalPath) const {
    // Other arguments stay as they are, so a hidden name in the wrong folder or with the wrong
    // extension is left alone and fails the comparison. A descriptor path carries no extension to
    // check.
    const QString folder = QFileInfo(finalPath).path() + "/";
    const QString ext = "." + QFileInfo(finalPath).suffix();
    for (QString& a : args) {
      // The output is written under a hidden name, or unnamed and handed as a descriptor.
      if ((a.startsWith(folder + ".sonvia-") && a.endsWith(ext) &&
           !a.mid(folder.size()).contains('/')) ||
          a.startsWith("/proc/self/fd/")) {
        a = finalPath;
      }
    }
    return args;
  }

  StubEncoders stubs_;
  QString out_, source_;
};

TEST_F(EncoderRoutine, Mp3CbrArgumentsInOrderWithEveryTagAsOneArgument) {
  stubs_.Add("lame");
  f2()->rgMP3Mode->setItemIndex(0);
  // The arguments come from the items' texts, not their indexes: index 11 is 128 kbit/s and
  // channel index 1 is "s".
  f2()->cbMP3Bitrate->setCurrentIndex(11);
  f2()->cbMP3Channels->setCurrentIndex(1);
  f2()->cbMP3Quality->setCurrentIndex(5);
  const QStringList args = Run(0, "lame");
  QStringList expected = {"--ignore-tag-errors", "-b", "128", "-m", "s", "-q", "5"};
  expected << TagArgs({"--tt", "--ta", "--tl", "--tg", "--ty", "--tn"}) << "-" << out_ + "/out.mp3";
  EXPECT_EQ(WithFinalPath(args, out_ + "/out.mp3"), expected);
  // A UTF-8 locale, matching the umlauts in the tag arguments.
  EXPECT_EQ(ReadFile(stubs_.Dir() + "/lame.env"), "C.UTF-8");
}

// A first start (no settings file) converts at the dialog's marked standards, not at the first
// item of every list.
TEST_F(EncoderRoutine, FirstStartConvertsAtTheMarkedDefaults) {
  stubs_.Add("lame");
  QStringList expected = {"--ignore-tag-errors", "-b", "128", "-m", "s", "-q", "5"};
  expected << TagArgs({"--tt", "--ta", "--tl", "--tg", "--ty", "--tn"}) << "-" << out_ + "/out.mp3";
  EXPECT_EQ(WithFinalPath(Run(0, "lame"), out_ + "/out.mp3"), expected);

  // Each encoder gets its stub just before its batch, and no option is set in between, so the Ogg
  // and AAC expectations are defaults as well.
  stubs_.Add("oggenc");
  AddSource();
  expected = TagArgs({"-t", "-a", "-l", "-G", "-d", "-N"});
  expected << "-q"
           << "4"
           << "-o" << out_ + "/out.ogg"
           << "-";
  EXPECT_EQ(WithFinalPath(Run(3, "oggenc"), out_ + "/out.ogg"), expected);

  stubs_.Add("faac");
  AddSource();
  expected = QStringList{"-q", "100"};
  expected << TagArgs({"--title", "--artist", "--album", "--genre", "--year", "--track"}) << "-o"
           << out_ + "/out.m4a"
           << "-";
  EXPECT_EQ(WithFinalPath(Run(4, "faac"), out_ + "/out.m4a"), expected);
}

TEST_F(EncoderRoutine, Mp3ModesAndChannelLetters) {
  stubs_.Add("lame");
  f2()->rgMP3Mode->setItemIndex(2);
  f2()->JvxSlider1->setValue(4);
  f2()->cbMP3MaxVBRBitrate->setCurrentIndex(14);
  f2()->cbMP3Channels->setCurrentIndex(2);
  QStringList args = Run(0, "lame");
  // Skips "--ignore-tag-errors" at index 0 and compares only the six arguments that depend on mode
  // and channels. Slider value 4 becomes "-V4" and bitrate index 14 becomes 192.
  EXPECT_EQ(args.mid(1, 6), QStringList({"-v", "-V4", "-B", "192", "-m", "j"}));

  AddSource();
  f2()->rgMP3Mode->setItemIndex(1);
  f2()->seMP3AverageBitrate->setValue(160);
  f2()->cbMP3Channels->setCurrentIndex(4);
  args = Run(0, "lame");
  EXPECT_EQ(args.mid(1, 4), QStringList({"--abr", "160", "-m", "d"}));
}

TEST_F(EncoderRoutine, EncoderGetsAWavStreamOfUnknownLengthThenTheSound) {
  stubs_.Add("lame");
  Run(0, "lame");
  const QByteArray in = stubs_.Input("lame");
  // The canonical WAV header is 44 bytes long; the reads at fixed offsets below need all of it.
  ASSERT_GE(in.size(), 44);
  EXPECT_TRUE(in.startsWith("RIFF"));
  // Offset 4 holds the RIFF size and offset 40 the data size. Both are at the 32-bit maximum
  // because the header goes out before the length of the stream is known.
  EXPECT_EQ(qFromLittleEndian<quint32>(in.constData() + 4), 0xFFFFFFFFu);
  EXPECT_EQ(qFromLittleEndian<quint32>(in.constData() + 40), 0xFFFFFFFFu);
  EXPECT_EQ(qFromLittleEndian<quint16>(in.constData() + 22), 2);
  EXPECT_EQ(qFromLittleEndian<quint32>(in.constData() + 24), 44100u);
  // Everything after the header must equal ffmpeg's own decoding of the source, so a lost,
  // repeated or altered sample fails.
  EXPECT_EQ(in.mid(44), FfmpegDecode(source_));
  // The natural end leaves both bars at 0.
  EXPECT_EQ(f1()->ProgressBar1->value(), 0);
  EXPECT_EQ(f1()->ProgressBar2->value(), 0);
}

TEST_F(EncoderRoutine, Mp2UsesTheLayerTwoEncoderWithTheMp2Settings) {
  stubs_.Add("sonvia-mp2");
  f2()->rgMP2Mode->setItemIndex(0);
  f2()->cbMP2ConstantBitrate->setCurrentIndex(9);
  f2()->cbMP2Channels->setCurrentIndex(0);
  // The MP2 encoder takes its quality from the MP3 list: index 2 here must come out as "-q 2".
  f2()->cbMP3Quality->setCurrentIndex(2);
  QStringList args = Run(5, "sonvia-mp2");
  QStringList expected = {"--ignore-tag-errors", "-b", "192", "-m", "m", "-q", "2"};
  expected << TagArgs({"--tt", "--ta", "--tl", "--tg", "--ty", "--tn"}) << "-" << out_ + "/out.mp2";
  EXPECT_EQ(WithFinalPath(args, out_ + "/out.mp2"), expected);

  AddSource();
  f2()->rgMP2Mode->setItemIndex(1);
  f2()->JvxSlider5->setValue(60);
  f2()->cbMP2Channels->setCurrentIndex(1);
  args = Run(5, "sonvia-mp2");
  // The upper limit of 384 is not set in this test; it is what the dialog offers by default.
  EXPECT_EQ(args.mid(1, 6), QStringList({"-v", "-V60", "-B", "384", "-m", "s"}));
}

TEST_F(EncoderRoutine, OggArgumentsAndQualityNumbers) {
  stubs_.Add("oggenc");
  f2()->cbOGGChannels->setCurrentIndex(1);
  f2()->rgOGGMode->setItemIndex(0);
  // The slider counts tenths of a quality step: 45 gives "4.5", 5 gives "0.5", and whole steps
  // lose the decimal, so 40 gives "4" and 100 gives "10".
  f2()->JvxSlider2->setValue(45);
  QStringList args = Run(3, "oggenc");
  QStringList expected = TagArgs({"-t", "-a", "-l", "-G", "-d", "-N"});
  expected << "-q"
           << "4.5"
           << "-o" << out_ + "/out.ogg"
           << "-";
  EXPECT_EQ(WithFinalPath(args, out_ + "/out.ogg"), expected);

  // Mode 0 uses the slider, mode 1 the minimum and maximum bitrate, mode 2 the constant bitrate.
  // The slider value plays no part in modes 1 and 2.
  struct Case {
    int mode, slider, channels;
    QStringList modeArgs;
  };
  f2()->cbOGGMinBitrate->setCurrentIndex(11);
  f2()->cbOGGMaxBitrate->setCurrentIndex(11);
  f2()->cbOGGConstantBitrate->setCurrentIndex(14);
  for (const Case& c :
       {Case{0, 40, 1, {"-q", "4"}}, Case{0, 5, 1, {"-q", "0.5"}}, Case{0, 100, 1, {"-q", "10"}},
        Case{1, 0, 1, {"-m", "128", "-M", "128"}}, Case{2, 0, 0, {"-b", "192"}}}) {
    AddSource();
    f2()->rgOGGMode->setItemIndex(c.mode);
    f2()->JvxSlider2->setValue(c.slider);
    f2()->cbOGGChannels->setCurrentIndex(c.channels);
    args = Run(3, "oggenc");
    // Channel index 0 puts "--downmix" in front of everything. Taking it off moves the mode
    // arguments back to index 12, right after the six tag pairs.
    if (c.channels == 0) {
      ASSERT_FALSE(args.isEmpty());
      EXPECT_EQ(args.takeFirst(), "--downmix");
    }
    EXPECT_EQ(args.mid(12, c.modeArgs.size()), c.modeArgs) << c.mode << " " << c.slider;
    EXPECT_EQ(args.last(), "-");
  }
}

TEST_F(EncoderRoutine, AacCarriesTagsOnlyInMp4Containers) {
  stubs_.Add("faac");
  f2()->rgAACMode->setItemIndex(1);
  f2()->cbAACAverageBitrate->setCurrentIndex(11);
  // Index 0 is the raw .aac stream; the exact list below proves that no tag option is passed for
  // it.
  f2()->cbAACOutFormat->setCurrentIndex(0);
  QStringList args = Run(4, "faac");
  EXPECT_EQ(WithFinalPath(args, out_ + "/out.aac"),
            QStringList({"-b", "128", "-o", out_ + "/out.aac", "-"}));

  // Indexed by cbAACOutFormat. The loop starts at 1 because index 0 was covered above.
  const char* extensions[] = {".aac", ".mp4", ".m4a", ".m4b"};
  for (int format = 1; format < 4; ++format) {
    AddSource();
    f2()->rgAACMode->setItemIndex(0);
    f2()->JvxSlider4->setValue(100);
    f2()->cbAACOutFormat->setCurrentIndex(format);
    args = Run(4, "faac");
    QStringList expected = {"-q", "100"};
    expected << TagArgs({"--title", "--artist", "--album", "--genre", "--year", "--track"}) << "-o"
             << out_ + "/out" + extensions[format] << "-";
    EXPECT_EQ(WithFinalPath(args, out_ + "/out" + extensions[format]), expected);
  }
}

TEST_F(EncoderRoutine, AMissingEncoderFailsAndLeavesTheBarsAlone) {
  stubs_.HideRealPrograms();
  f1()->ProgressBar2->setMaximum(1000);
  // Two different values other than 0, because a finished conversion leaves both bars at 0 and a
  // reset would otherwise go unnoticed.
  f1()->ProgressBar1->setValue(37);
  f1()->ProgressBar2->setValue(42);
  // Called directly instead of through a batch, so that the return value of each routine can be
  // checked.
  EXPECT_FALSE(f1()->ConvertToMp3(source_, out_ + "/x.mp3"));
  EXPECT_FALSE(f1()->ConvertToOgg(source_, out_ + "/x.ogg"));
  EXPECT_FALSE(f1()->ConvertToAac(source_, out_ + "/x.aac"));
  EXPECT_EQ(f1()->ProgressBar1->value(), 37);
  EXPECT_EQ(f1()->ProgressBar2->value(), 42);
  EXPECT_TRUE(QDir(out_).isEmpty());
}

TEST_F(EncoderRoutine, AFailingEncoderMarksTheEntryKeepsTheSourceAndRemovesOnlyItsOutput) {
  // With deletion switched on, a source that survives shows that the failure prevented it.
  f2()->cbDeleteAfterConverting->setChecked(true);
  QStringList marks;
  QObject::connect(f1()->FileList->model(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& index) { marks << index.data().toString(); });
  const QString output = out_ + "/out.mp3";
  // "takes no sound" exits with 0 and must still count as a failure: the exit status alone doesn't
  // decide success.
  struct Case {
    const char* what;
    bool quitter;  // exits at once, reading and writing nothing
    int status;
    bool userFile;     // a file of the user's stood at the output path before
    bool outputAfter;  // what must stand there afterwards
  };
  // The encoder writes under a temporary name: a file of the user's at the final path is
  // never touched by a failed conversion.
  for (const Case& c : {Case{"writes, then exits 1", false, 1, false, false},
                        Case{"writes beside a file, then exits 1", false, 1, true, true},
                        Case{"takes no sound", true, 0, false, false},
                        Case{"refuses its options", true, 1, true, true}}) {
    SCOPED_TRACE(c.what);
    if (c.quitter) {
      stubs_.AddQuitter("lame", c.status);
    } else {
      stubs_.Add("lame", c.status);
    }
    // A failed entry stays in the list and is reused. Its text must then be the same as after the
    // first failure, so the error mark may not pile up.
    if (f1()->FileList->count() == 0) AddSource();
    QFile::remove(output);
    if (c.userFile) WriteFile(output, "the user's own file");
    // Cleared only after the entry is in place, so that changes made while adding it aren't
    // counted as marks.
    marks.clear();
    f1()->cbFormat->setCurrentIndex(0);
    f1()->BitBtn1->click();
    EXPECT_EQ(marks, QStringList({" [ERROR] " + source_}));
    EXPECT_TRUE(QFile::exists(source_));
    EXPECT_EQ(QFile::exists(output), c.outputAfter);
    if (c.outputAfter) {
      EXPECT_EQ(ReadFile(output), "the user's own file");
    }
    // Hidden files are included because the temporary names begin with a dot; at most the user's
    // own file may remain.
    EXPECT_EQ(QDir(out_).entryList(QDir::Files | QDir::Hidden).size(), c.outputAfter ? 1 : 0)
        << "nothing else is left behind";
  }
}

}  // namespace
}  // namespace sonvia::test
