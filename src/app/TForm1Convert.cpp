// Conversion routines: each builds its conversion from the live settings and hands it to the
// conversion core; progress shown from the core's counters.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <thread>

#include "BatchState.h"
#include "ConversionError.h"
#include "ConversionRunner.h"
#include "OutputFormats.h"
#include "Platform.h"
#include "ProgressMath.h"
#include "RadioGroup.h"
#include "TForm1.h"
#include "TForm2.h"

using sonvia::platform;
namespace cv = sonvia::convert;

namespace {
// Shortest time between two refreshes, which means at most 20 a second however often the batch is
// polled.
constexpr int kShowEveryMs = 50;

void SetPosition(QProgressBar* bar, int value) {
  // QProgressBar ignores a value outside its range, so an overshoot would leave the bar at its old
  // position. Clamped, 103 on a bar up to 100 shows as 100.
  bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

sonvia::TagTexts ToTagTexts(const sonvia::TagRow& row) {
  // Copies by position, so the column order of TagRow has to match the member order of TagTexts.
  return {row[0], row[1], row[2], row[3], row[4], row[5]};
}

int Percent(std::uint64_t position, std::uint64_t length) {
  return sonvia::PercentOf(static_cast<std::int64_t>(position), static_cast<std::int64_t>(length));
}
}  // namespace

// Combo boxes and radio groups hand over their index, sliders and spin boxes their value; nothing
// is translated into a bitrate here. The result is a copy, so a conversion that has its settings
// is not affected by later changes in the dialog.
cv::EncoderSettings TForm1::CurrentEncoderSettings() const {
  const TForm2& d = *form2_;
  cv::EncoderSettings s;
  s.rgMP3Mode = d.rgMP3Mode->itemIndex();
  s.cbMP3Bitrate = d.cbMP3Bitrate->currentIndex();
  s.seMP3AverageBitrate = d.seMP3AverageBitrate->value();
  s.JvxSlider1 = d.JvxSlider1->value();
  s.cbMP3MaxVBRBitrate = d.cbMP3MaxVBRBitrate->currentIndex();
  s.cbMP3Channels = d.cbMP3Channels->currentIndex();
  s.cbMP3Quality = d.cbMP3Quality->currentIndex();
  s.rgOGGMode = d.rgOGGMode->itemIndex();
  s.JvxSlider2 = d.JvxSlider2->value();
  s.cbOGGMinBitrate = d.cbOGGMinBitrate->currentIndex();
  s.cbOGGMaxBitrate = d.cbOGGMaxBitrate->currentIndex();
  s.cbOGGConstantBitrate = d.cbOGGConstantBitrate->currentIndex();
  s.cbOGGChannels = d.cbOGGChannels->currentIndex();
  s.rgWMAMode = d.rgWMAMode->itemIndex();
  s.cbWMAConstantBitrate = d.cbWMAConstantBitrate->currentIndex();
  s.JvxSlider3 = d.JvxSlider3->value();
  s.cbWMAChannels = d.cbWMAChannels->currentIndex();
  s.rgAACMode = d.rgAACMode->itemIndex();
  s.JvxSlider4 = d.JvxSlider4->value();
  s.cbAACAverageBitrate = d.cbAACAverageBitrate->currentIndex();
  s.cbAACOutFormat = d.cbAACOutFormat->currentIndex();
  s.rgMP2Mode = d.rgMP2Mode->itemIndex();
  s.cbMP2ConstantBitrate = d.cbMP2ConstantBitrate->currentIndex();
  s.JvxSlider5 = d.JvxSlider5->value();
  s.cbMP2Channels = d.cbMP2Channels->currentIndex();
  s.cbFLACLevel = d.cbFLACLevel->currentIndex();
  s.seOpusBitrate = d.seOpusBitrate->value();
  s.rgOpusMode = d.rgOpusMode->itemIndex();
  return s;
}

cv::Conversion TForm1::MakeConversion(cv::OutputFormat format, const QString& source,
                                      const QString& output) const {
  // CurrentIndex must name the entry before this is called. Table row 0 is the header, so entry 0
  // takes its tags from row 1.
  cv::Conversion c =
      cv::MakeConversion(format, CurrentEncoderSettings(), source.toStdString(),
                         output.toStdString(), ToTagTexts(TagTexts(CurrentIndex + 1)));
  c.carryOverTags = form2_->cbCarryOverTags->isChecked();
  return c;
}

int TForm1::ParallelJobs() const {
  const int setting = form2_->seParallelJobs->value();
  // A fixed setting is used as it stands; only the automatic value is limited to 1 to 64.
  // hardware_concurrency may return 0 when the number is unknown, and the lower limit turns that
  // into one job.
  if (setting > 0) return setting;
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 64);
}

// The format a routine writes: the chosen one when that routine writes it (MP2 is made by the
// MP3 routine), else the routine's first format.
static cv::OutputFormat FormatOfRoutine(cv::Routine routine, int chosenIndex) {
  const cv::OutputFormatInfo* chosen = cv::FormatAtIndex(chosenIndex);
  // With MP2 chosen, ConvertToMp3 writes MP2. With an Ogg format chosen, the same call finds no
  // match here and takes the first MP3-routine format of the table.
  if (chosen != nullptr && chosen->routine == routine) return chosen->id;
  for (const auto& format : cv::OutputFormats()) {
    if (format.routine == routine) return format.id;
  }
  return cv::OutputFormats().front().id;
}

bool TForm1::ConvertToWav(const QString& source, const QString& output) {
  return RunAndWait(
      MakeConversion(FormatOfRoutine(cv::Routine::Wav, cbFormat->currentIndex()), source, output));
}

bool TForm1::ConvertToMp3(const QString& source, const QString& output) {
  return RunAndWait(
      MakeConversion(FormatOfRoutine(cv::Routine::Mp3, cbFormat->currentIndex()), source, output));
}

bool TForm1::ConvertToOgg(const QString& source, const QString& output) {
  return RunAndWait(
      MakeConversion(FormatOfRoutine(cv::Routine::Ogg, cbFormat->currentIndex()), source, output));
}

bool TForm1::ConvertToAac(const QString& source, const QString& output) {
  return RunAndWait(
      MakeConversion(FormatOfRoutine(cv::Routine::Aac, cbFormat->currentIndex()), source, output));
}

bool TForm1::ConvertToWma(const QString& source, const QString& output) {
  return RunAndWait(
      MakeConversion(FormatOfRoutine(cv::Routine::Wma, cbFormat->currentIndex()), source, output));
}

void TForm1::WakeFromAnyThread() {
  // A posted call ends the window thread's wait for events.
  QMetaObject::invokeMethod(
      this, [] {}, Qt::QueuedConnection);
}

// Runs one conversion on a runner thread and keeps the window alive by handling events until the
// result is there. It clears CancelRequested first, so a cancel from before the call has no
// effect. Where the format asks for it, an output that could not be created leaves as a
// ConversionError instead of false.
bool TForm1::RunAndWait(cv::Conversion conversion) {
  CancelRequested = false;
  CurrentOutputFile = QString::fromStdString(conversion.output);
  shownProgress_ = {};
  // Read now, because conversion is moved into the runner below.
  const bool wav = cv::FormatInfo(conversion.format).wavFile;
  conversion.decoderThreads = cv::DecoderThreadsFor(1);
  // The callback may come from the runner's thread, so it only posts an empty call and leaves all
  // controls to this thread.
  cv::ConversionRunner runner(1, [this] { WakeFromAnyThread(); });
  runner.Start(CurrentIndex, std::move(conversion));
  // Its ticks end the wait below at regular intervals, so progress and a cancel are noticed
  // between two reports of the runner.
  ticker_.start();
  std::vector<cv::ConversionRunner::Finished> finished;
  while (finished.empty()) {
    platform().WaitForEvents();
    // The loop goes on after a cancel until the runner hands over the result, so the conversion
    // has ended before this method returns.
    if (CancelRequested) runner.StopAll();
    for (const auto& r : runner.Progress()) {
      if (r.position == 0) continue;  // no block pulled yet: the bars stay as they are
      const int percent = Percent(r.position, r.length);
      SetPosition(ProgressBar1, percent);
      // With CurrentIndex 2 and the current file at 40, the batch position is worked out from two
      // whole entries and 40 steps of the third.
      SetPosition(ProgressBar2,
                  sonvia::BatchPosition(CurrentIndex, wav ? percent : ProgressBar1->value(),
                                        ProgressBar2->maximum()));
      ShowProgressNumbers(ProgressBar1->value(),
                          sonvia::OverallPercent(ProgressBar2->value(), FileList->count()));
    }
    finished = runner.TakeFinished();
  }
  ticker_.stop();
  const cv::ConversionResult& result = finished.front().result;
  // The bars: untouched when no sound was pulled; the WAV writer leaves its last values.
  if (result.delivered > 0 && (result.outcome != cv::Outcome::Converted || !wav)) SetBars(0, 0);
  if (result.outputNotCreated && cv::FormatInfo(conversion.format).uncreatableStopsBatch)
    throw sonvia::ConversionError(result.reason);
  return result.outcome != cv::Outcome::Failed;
}

void TForm1::SetBars(int current, int overall) {
  SetPosition(ProgressBar1, current);
  SetPosition(ProgressBar2, overall);
}

void TForm1::ShowProgressNumbers(int current, int overall) {
  // Texts are built only when a number changed: the same text written again changes nothing.
  if (overall != shownProgress_.overall) {
    const QString title = QStringLiteral("Sonvia - %1%").arg(overall);
    platform().SetApplicationTitle(title);
    setWindowTitle(title);
  }
  if (overall != shownProgress_.overall || current != shownProgress_.current) {
    Label3->setText(
        QStringLiteral("Fortschritt: Aktuelle Datei: %1% | Gesamt: %2%").arg(current).arg(overall));
  }
  shownProgress_ = {current, overall};
}

// Needs a live batch_; PollBatch checks that before the call. With force the time limit is
// skipped.
void TForm1::ShowProgress(bool force) {
  BatchState& b = *batch_;
  // The timer is not valid before its first start, so the first call of a batch always gets
  // through.
  if (!force && b.sinceShown.isValid() && b.sinceShown.elapsed() < kShowEveryMs) return;
  b.sinceShown.start();
  const cv::BatchProgress progress = b.Progress();
  // Ended entries count 100 each; running ones their own percent.
  std::int64_t sum = 0;
  const cv::BatchProgress::Running* lowest = nullptr;
  for (const auto& r : progress.running) {
    // An entry that has not decoded anything yet neither adds to the sum nor becomes the one
    // shown.
    if (r.position == 0) continue;
    sum += std::clamp(Percent(r.position, r.length), 0, 100);
    // The upper bar follows the running entry that stands first in the list: with entries 3 and 5
    // running it shows 3, and moves on to 5 when 3 has ended.
    if (lowest == nullptr || r.entry < lowest->entry) lowest = &r;
  }
  // Nothing decoded since the last entry ended: the bars keep their values.
  if (lowest == nullptr) return;
  // With 2 entries ended and two running at 30 and 50, sum is 80 and the position works out at
  // 280, cut off at the bar's maximum.
  int overall = sonvia::BatchPosition(progress.ended, sum, ProgressBar2->maximum());
  if (b.severalAtOnce) {
    // Several at once: the overall bar never goes back.
    overall = std::max(overall, b.highestOverall);
    // If the highest value so far is 260 and this round gives 240, the bar stays at 260.
    b.highestOverall = overall;
  }
  SetPosition(ProgressBar1, Percent(lowest->position, lowest->length));
  SetPosition(ProgressBar2, overall);
  // The numbers are read back from the bars, so title and status line agree with the clamped
  // values on screen.
  ShowProgressNumbers(ProgressBar1->value(),
                      sonvia::OverallPercent(ProgressBar2->value(), FileList->count()));
}
