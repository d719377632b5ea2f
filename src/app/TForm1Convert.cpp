// Conversion routines: open the source, pump it block by block, report progress.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <array>

#include "BitrateTables.h"
#include "ConversionError.h"
#include "EncoderArguments.h"
#include "Platform.h"
#include "ProgressMath.h"
#include "RadioGroup.h"
#include "TForm1.h"
#include "TForm2.h"
#include "WavFile.h"
#include "WavHeader.h"

using namespace sonvia::bass;
using sonvia::platform;

namespace {
constexpr std::uint32_t kWavBlock = 10240;
constexpr std::uint32_t kEncoderBlock = 10000;

void SetPosition(QProgressBar* bar, int value) {
  bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

// The six extensions of the first group, then the six separate openers.
HSTREAM OpenByExtension(const std::string& ext, const char* path) {
  static constexpr std::array<const char*, 6> kFirstGroup = {".mp3", ".wav", ".ogg",
                                                             ".mp2", ".mp1", ".aiff"};
  HSTREAM h = 0;
  for (const char* e : kFirstGroup) {
    if (ext == e) {
      h = BASS_StreamCreateFile(false, path, 0, 0, kStreamDecode);
      break;
    }
  }
  if (ext == ".wma") h = BASS_WMA_StreamCreateFile(false, path, 0, 0, kStreamDecode);
  if (ext == ".aac") h = BASS_AAC_StreamCreateFile(false, path, 0, 0, kStreamDecode);
  if (ext == ".mp4") h = BASS_MP4_StreamCreateFile(false, path, 0, 0, kStreamDecode);
  if (ext == ".flac") h = BASS_FLAC_StreamCreateFile(false, path, 0, 0, kStreamDecode);
  if (ext == ".mpc") h = BASS_MPC_StreamCreateFile(false, path, 0, 0, kStreamDecode);
  if (ext == ".ape") h = BASS_APE_StreamCreateFile(false, path, 0, 0, kStreamDecode);
  return h;
}

sonvia::TagTexts ToTagTexts(const sonvia::TagRow& row) {
  return {row[0], row[1], row[2], row[3], row[4], row[5]};
}
}  // namespace

HSTREAM TForm1::BeginConversion(const QString& source, const QString& output) {
  CancelRequested = false;
  CurrentOutputFile = output;
  shownProgress_ = {};
  return OpenSourceStream(source);
}

HSTREAM TForm1::OpenSourceStream(const QString& source) {
  const std::string path = source.toStdString();
  return OpenByExtension(sonvia::LowerExtensionOf(path), path.c_str());
}

void TForm1::SetBars(int current, int overall) {
  SetPosition(ProgressBar1, current);
  SetPosition(ProgressBar2, overall);
}

void TForm1::ReportProgress(HSTREAM stream, bool wavForm) {
  const auto pos = static_cast<std::int64_t>(BASS_ChannelGetPosition(stream));
  const auto len = static_cast<std::int64_t>(BASS_ChannelGetLength(stream));
  const int percent = sonvia::PercentOf(pos, len);
  SetPosition(ProgressBar1, percent);
  const int current = wavForm ? percent : ProgressBar1->value();
  SetPosition(ProgressBar2, CurrentIndex * 100 + current);
  const int overall = sonvia::OverallPercent(ProgressBar2->value(), FileList->count());
  // Texts are built only when a number changed: the same text written again changes nothing.
  if (overall != shownProgress_.overall) {
    platform().SetApplicationTitle(QStringLiteral("Sonvia - %1%").arg(overall));
  }
  if (overall != shownProgress_.overall || ProgressBar1->value() != shownProgress_.current) {
    Label3->setText(QStringLiteral("Fortschritt: Aktuelle Datei: %1% | Gesamt: %2%")
                        .arg(ProgressBar1->value())
                        .arg(overall));
  }
  shownProgress_ = {ProgressBar1->value(), overall};
}

namespace {
// What stood at the output path before an encoder ran, so that only what it wrote is removed.
struct FileStamp {
  bool exists = false;
  qint64 size = 0;
  QDateTime modified;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& path) {
  QFileInfo info(path);
  if (!info.exists()) return {};
  return {true, info.size(), info.lastModified()};
}
}  // namespace

void TForm1::FailOutput(const QString& output) {
  QFileInfo info(output);
  if (info.isFile()) QFile::remove(output);
}

bool TForm1::ConvertToWav(const QString& source, const QString& output) {
  HSTREAM stream = BeginConversion(source, output);
  if (stream == 0) return false;
  ChannelInfo info;
  std::uint32_t rate = 0;
  BASS_ChannelGetInfo(stream, &info);
  BASS_ChannelGetAttributes(stream, &rate, nullptr, nullptr);
  const auto channels = static_cast<std::uint16_t>(info.chans);
  const std::uint16_t bits = (info.flags & kSample8Bits) ? 8 : 16;
  sonvia::WavFile file;
  if (auto error = file.Create(output.toStdString())) {
    BASS_StreamFree(stream);
    throw sonvia::ConversionError(*error);
  }
  bool written = file.Write(sonvia::MakeWavHeader(channels, rate, bits, 0, 0).data(), 44);
  std::array<std::uint8_t, kWavBlock> buffer;
  while (written && BASS_ChannelIsActive(stream)) {
    const std::int32_t n = BASS_ChannelGetData(stream, buffer.data(), kWavBlock);
    if (n > 0) written = file.Write(buffer.data(), static_cast<std::size_t>(n));
    platform().ProcessEvents();
    if (CancelRequested) {
      SetBars(0, 0);
      break;
    }
    ReportProgress(stream, true);
  }
  const bool failed = !written || BASS_ChannelFailed(stream) || !file.Finish();
  BASS_StreamFree(stream);
  if (failed && !CancelRequested) {
    file.Remove();
    return false;
  }
  return true;
}

bool TForm1::RunEncoder(HSTREAM stream, const std::string& commandLine) {
  const FileStamp before = StampOf(CurrentOutputFile);
  if (BASS_Encode_Start(stream, commandLine.c_str(), 0, nullptr, nullptr) == 0) {
    BASS_Encode_Stop(stream);
    BASS_StreamFree(stream);
    return false;
  }
  std::array<std::uint8_t, kEncoderBlock> buffer;
  while (BASS_ChannelIsActive(stream)) {
    BASS_ChannelGetData(stream, buffer.data(), kEncoderBlock);
    platform().ProcessEvents();
    if (!BASS_ChannelIsActive(stream) || CancelRequested) {
      SetBars(0, 0);
      break;
    }
    ReportProgress(stream);
  }
  const bool streamFailed = BASS_ChannelFailed(stream);
  const bool encoderOk = BASS_Encode_Stop(stream);
  BASS_StreamFree(stream);
  if (CancelRequested) return true;
  if (streamFailed || !encoderOk) {
    if (!(StampOf(CurrentOutputFile) == before)) FailOutput(CurrentOutputFile);
    return false;
  }
  return true;
}

bool TForm1::ConvertToMp3(const QString& source, const QString& output) {
  HSTREAM stream = BeginConversion(source, output);
  if (stream == 0) return false;
  sonvia::Mp3Options o;
  if (cbFormat->currentIndex() == 5) {
    // Layer II through our own encoder, from the MP2 settings.
    o.program = "sonvia-mp2";
    const int mode = form2_->rgMP2Mode->itemIndex();
    o.mode = mode == 0 ? 0 : (mode == 1 ? 2 : -1);
    o.cbrKbps = BitrateFromIndex(form2_->cbMP2ConstantBitrate->currentIndex());
    o.vbrQuality = form2_->JvxSlider5->value();
    o.maxVbrKbps = 384;
    o.channelIndex = form2_->cbMP2Channels->currentIndex();
  } else {
    o.mode = form2_->rgMP3Mode->itemIndex();
    o.cbrKbps = BitrateFromIndex(form2_->cbMP3Bitrate->currentIndex());
    o.abrKbps = form2_->seMP3AverageBitrate->value();
    o.vbrQuality = form2_->JvxSlider1->value();
    o.maxVbrKbps = BitrateFromIndex(form2_->cbMP3MaxVBRBitrate->currentIndex());
    o.channelIndex = form2_->cbMP3Channels->currentIndex();
  }
  o.qualityIndex = form2_->cbMP3Quality->currentIndex();
  const auto args =
      sonvia::Mp3Arguments(o, ToTagTexts(TagTexts(CurrentIndex + 1)), output.toStdString());
  return RunEncoder(stream, sonvia::JoinCommandLine(args));
}

bool TForm1::ConvertToOgg(const QString& source, const QString& output) {
  HSTREAM stream = BeginConversion(source, output);
  if (stream == 0) return false;
  sonvia::OggOptions o;
  o.mode = form2_->rgOGGMode->itemIndex();
  o.quality = form2_->JvxSlider2->value();
  o.minKbps = BitrateFromIndex(form2_->cbOGGMinBitrate->currentIndex());
  o.maxKbps = BitrateFromIndex(form2_->cbOGGMaxBitrate->currentIndex());
  o.cbrKbps = BitrateFromIndex(form2_->cbOGGConstantBitrate->currentIndex());
  o.channelIndex = form2_->cbOGGChannels->currentIndex();
  const auto args =
      sonvia::OggArguments(o, ToTagTexts(TagTexts(CurrentIndex + 1)), output.toStdString());
  return RunEncoder(stream, sonvia::JoinCommandLine(args));
}

bool TForm1::ConvertToAac(const QString& source, const QString& output) {
  HSTREAM stream = BeginConversion(source, output);
  if (stream == 0) return false;
  sonvia::AacOptions o;
  o.mode = form2_->rgAACMode->itemIndex();
  o.quality = form2_->JvxSlider4->value();
  o.abrKbps = BitrateFromIndex(form2_->cbAACAverageBitrate->currentIndex());
  o.outFormatIndex = form2_->cbAACOutFormat->currentIndex();
  const auto args =
      sonvia::AacArguments(o, ToTagTexts(TagTexts(CurrentIndex + 1)), output.toStdString());
  return RunEncoder(stream, sonvia::JoinCommandLine(args));
}

bool TForm1::ConvertToWma(const QString& source, const QString& output) {
  HSTREAM stream = BeginConversion(source, output);
  if (stream == 0) return false;
  const bool cbr = form2_->rgWMAMode->itemIndex() == 0;
  const auto bitrate = static_cast<std::uint32_t>(
      cbr ? BitrateFromIndex(form2_->cbWMAConstantBitrate->currentIndex()) * 1000
          : form2_->JvxSlider3->value());
  const int channelIndex = form2_->cbWMAChannels->currentIndex();
  const auto channels = static_cast<std::uint32_t>(channelIndex == 2 ? 6 : channelIndex + 1);
  const std::string path = output.toStdString();
  HENCODE encoder = BASS_WMA_EncodeOpenFile(44100, channels, kWmaEncodeTags, bitrate, path.c_str());
  if (encoder == 0) {
    BASS_StreamFree(stream);
    return false;
  }
  ChannelInfo info;
  BASS_ChannelGetInfo(stream, &info);
  BASS_WMA_EncodeSetInput(encoder, info.freq, info.chans, (info.flags & kSample8Bits) != 0);
  const sonvia::TagRow tags = TagTexts(CurrentIndex + 1);
  static constexpr const char* kTagNames[] = {"Author",   "Title",   "WM/AlbumTitle",
                                              "WM/Genre", "WM/Year", "WM/track"};
  static constexpr int kTagColumns[] = {1, 2, 3, 4, 5, 6};
  for (int t = 0; t < 6; ++t) {
    BASS_WMA_EncodeSetTag(encoder, kTagNames[t], tags[kTagColumns[t] - 1].c_str());
  }
  BASS_WMA_EncodeSetTag(encoder, "Copyright", "Konvertiert mit Sonvia");
  BASS_WMA_EncodeSetTag(encoder, nullptr, nullptr);
  std::array<std::uint8_t, kEncoderBlock> buffer;
  bool written = true;
  while (written && BASS_ChannelIsActive(stream)) {
    const std::int32_t n = BASS_ChannelGetData(stream, buffer.data(), kEncoderBlock);
    if (n > 0)
      written = BASS_WMA_EncodeWrite(encoder, buffer.data(), static_cast<std::uint32_t>(n));
    if (!BASS_ChannelIsActive(stream) || CancelRequested) {
      SetBars(0, 0);
      break;
    }
    platform().ProcessEvents();
    ReportProgress(stream);
  }
  const bool closed = BASS_WMA_EncodeClose(encoder);
  const bool streamFailed = BASS_ChannelFailed(stream);
  BASS_StreamFree(stream);
  if (CancelRequested) return true;
  if (!written || !closed || streamFailed) {
    FailOutput(output);
    return false;
  }
  return true;
}
