#include "OutputFormats.h"

#include <algorithm>
#include <array>

#include "BitrateTables.h"
#include "EncoderArguments.h"
#include "FileEncoderWriters.h"
#include "OutputVerification.h"

namespace sonvia::convert {
namespace {

using S = EncoderSettings;

int GeneralKbps(int index) {
  return BitrateFromIndex(index, false);
}
int Mp2Kbps(int index) {
  return BitrateFromIndex(index, true);
}

void ConfigureMp3(const S& s, Conversion& c) {
  Mp3Options& o = c.mp3;
  o.mode = s.rgMP3Mode;
  o.cbrKbps = GeneralKbps(s.cbMP3Bitrate);
  o.abrKbps = s.seMP3AverageBitrate;
  o.vbrQuality = s.JvxSlider1;
  o.maxVbrKbps = GeneralKbps(s.cbMP3MaxVBRBitrate);
  o.channelIndex = s.cbMP3Channels;
  o.qualityIndex = s.cbMP3Quality;
}

// Layer II through our own encoder, from the MP2 settings, with the MP3 routine's arguments.
void ConfigureMp2(const S& s, Conversion& c) {
  Mp3Options& o = c.mp3;
  o.program = "sonvia-mp2";
  o.mode = s.rgMP2Mode == 0 ? 0 : (s.rgMP2Mode == 1 ? 2 : -1);
  o.cbrKbps = Mp2Kbps(s.cbMP2ConstantBitrate);
  o.vbrQuality = s.JvxSlider5;
  o.maxVbrKbps = 384;
  o.channelIndex = s.cbMP2Channels;
  o.qualityIndex = s.cbMP3Quality;
}

void ConfigureOgg(const S& s, Conversion& c) {
  c.ogg = {s.rgOGGMode,
           s.JvxSlider2,
           GeneralKbps(s.cbOGGMinBitrate),
           GeneralKbps(s.cbOGGMaxBitrate),
           GeneralKbps(s.cbOGGConstantBitrate),
           s.cbOGGChannels};
}

void ConfigureAac(const S& s, Conversion& c) {
  c.aac = {s.rgAACMode, s.JvxSlider4, GeneralKbps(s.cbAACAverageBitrate), s.cbAACOutFormat};
}

void ConfigureWma(const S& s, Conversion& c) {
  c.wma = {s.rgWMAMode, GeneralKbps(s.cbWMAConstantBitrate), s.JvxSlider3, s.cbWMAChannels};
}

void ConfigureFlac(const S& s, Conversion& c) {
  c.flac.level = s.cbFLACLevel;
}

void ConfigureOpus(const S& s, Conversion& c) {
  c.opus = {s.seOpusBitrate, s.rgOpusMode};
}

void ConfigureNothing(const S&, Conversion&) {}

Written WriteWavFile(const Conversion&, DecodeStream& stream, const std::string& path,
                     ConversionProgress& progress, const std::stop_token& stop) {
  return WriteWav(stream, path, progress, stop);
}

Written WriteMp3(const Conversion& c, DecodeStream& stream, const std::string& path,
                 ConversionProgress& progress, const std::stop_token& stop) {
  return WriteThroughEncoder(Mp3Arguments(c.mp3, c.tags, path), stream, progress, stop);
}

Written WriteOgg(const Conversion& c, DecodeStream& stream, const std::string& path,
                 ConversionProgress& progress, const std::stop_token& stop) {
  return WriteThroughEncoder(OggArguments(c.ogg, c.tags, path), stream, progress, stop);
}

Written WriteAac(const Conversion& c, DecodeStream& stream, const std::string& path,
                 ConversionProgress& progress, const std::stop_token& stop) {
  return WriteThroughEncoder(AacArguments(c.aac, c.tags, path), stream, progress, stop);
}

constexpr std::array<FormatExtension, 1> kMp3Extensions = {{{".mp3", TagContainer::Id3v2}}};
constexpr std::array<FormatExtension, 1> kWavExtensions = {{{".wav", TagContainer::None}}};
constexpr std::array<FormatExtension, 1> kWmaExtensions = {{{".wma", TagContainer::Asf}}};
constexpr std::array<FormatExtension, 1> kOggExtensions = {{{".ogg", TagContainer::Ogg}}};
// By cbAACOutFormat; the ADTS stream holds no tags.
constexpr std::array<FormatExtension, 4> kAacExtensions = {{{".aac", TagContainer::None},
                                                            {".mp4", TagContainer::Mp4},
                                                            {".m4a", TagContainer::Mp4},
                                                            {".m4b", TagContainer::Mp4}}};
constexpr std::array<FormatExtension, 1> kMp2Extensions = {{{".mp2", TagContainer::Id3v2}}};
constexpr std::array<FormatExtension, 1> kFlacExtensions = {{{".flac", TagContainer::Flac}}};
constexpr std::array<FormatExtension, 1> kOpusExtensions = {{{".opus", TagContainer::Opus}}};
constexpr std::array<FormatExtension, 1> kAlacExtensions = {{{".m4a", TagContainer::Mp4}}};

constexpr FormatControls kMp3Controls{&S::rgMP3Mode, 0, &S::cbMP3Bitrate, 2, &S::JvxSlider1, 0, 9};
constexpr FormatControls kOggControls{
    &S::rgOGGMode, 2, &S::cbOGGConstantBitrate, 0, &S::JvxSlider2, 0, 100};
constexpr FormatControls kWmaControls{
    &S::rgWMAMode, 0, &S::cbWMAConstantBitrate, 1, &S::JvxSlider3, 0, 100};
constexpr FormatControls kAacControls{
    &S::rgAACMode, 1, &S::cbAACAverageBitrate, 0, &S::JvxSlider4, 10, 500};
constexpr FormatControls kMp2Controls{
    &S::rgMP2Mode, 0, &S::cbMP2ConstantBitrate, 1, &S::JvxSlider5, 1, 99};
// The bitrate of every Opus mode; no quality scale.
constexpr FormatControls kOpusControls{
    &S::rgOpusMode, -1, &S::seOpusBitrate, 0, nullptr, 0, 0, 6, 256};

constexpr auto kCd = SampleDepth::Cd;
constexpr auto kFull = SampleDepth::Full;
constexpr auto kLossless = SampleDepth::Lossless;

// The list's order is the format's number: new formats go at the end.
const std::array<OutputFormatInfo, 9> kFormats = {{
    {OutputFormat::Mp3, 0, "MPEG-1 Audio Layer 3 (MP3)", "mp3", Routine::Mp3, 1, kMp3Extensions,
     nullptr, BitrateTable::General, ConfigureMp3, WriteMp3, 2, true, false, false, &kMp3Controls,
     kFull, false, nullptr},
    {OutputFormat::Wav, 1, "WAVE (WAV)", "wav", Routine::Wav, 0, kWavExtensions, nullptr,
     BitrateTable::General, ConfigureNothing, WriteWavFile, 0, false, true, true, nullptr, kCd,
     false, nullptr},
    {OutputFormat::Wma, 2, "Windows Media Audio (WMA)", "wma", Routine::Wma, 3, kWmaExtensions,
     nullptr, BitrateTable::General, ConfigureWma, WriteWma, 0, false, false, false, &kWmaControls,
     kFull, false, nullptr},
    {OutputFormat::Ogg, 3, "Vorbis OGG (OGG)", "ogg", Routine::Ogg, 2, kOggExtensions, nullptr,
     BitrateTable::General, ConfigureOgg, WriteOgg, 0, false, false, false, &kOggControls, kFull,
     false, nullptr},
    {OutputFormat::Aac, 4, "Advanced Audio Codec (AAC)", "aac", Routine::Aac, 4, kAacExtensions,
     &S::cbAACOutFormat, BitrateTable::General, ConfigureAac, WriteAac, 0, false, false, false,
     &kAacControls, kFull, false, nullptr},
    {OutputFormat::Mp2, 5, "MPEG-1 Audio Layer 2 (MP2)", "mp2", Routine::Mp3, -1, kMp2Extensions,
     nullptr, BitrateTable::Mp2, ConfigureMp2, WriteMp3, 2, true, false, false, &kMp2Controls,
     kFull, false, nullptr},
    {OutputFormat::Flac, 6, "Free Lossless Audio Codec (FLAC)", "flac", Routine::None, 6,
     kFlacExtensions, nullptr, BitrateTable::General, ConfigureFlac, WriteFlac, 8, false, false,
     false, nullptr, kLossless, true, VerifyFlac},
    {OutputFormat::Opus, 7, "Opus (OPUS)", "opus", Routine::None, 7, kOpusExtensions, nullptr,
     BitrateTable::Kbps, ConfigureOpus, WriteOpus, 8, false, false, false, &kOpusControls, kFull,
     false, CheckOpusLength},
    {OutputFormat::Alac, 8, "Apple Lossless (ALAC)", "alac", Routine::None, 0, kAlacExtensions,
     nullptr, BitrateTable::General, ConfigureNothing, WriteAlac, 8, false, false, false, nullptr,
     kLossless, true, VerifyAlac},
}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower;
}

const FormatExtension* ChosenExtension(const OutputFormatInfo& f, const EncoderSettings& s) {
  const int choice = f.extensionChoice == nullptr ? 0 : s.*(f.extensionChoice);
  if (choice < 0 || choice >= static_cast<int>(f.extensions.size())) return nullptr;
  return &f.extensions[static_cast<std::size_t>(choice)];
}

}  // namespace

std::span<const OutputFormatInfo> OutputFormats() {
  return kFormats;
}

const OutputFormatInfo& FormatInfo(OutputFormat format) {
  const auto it = std::find_if(kFormats.begin(), kFormats.end(),
                               [format](const OutputFormatInfo& f) { return f.id == format; });
  return it != kFormats.end() ? *it : kFormats.front();
}

const OutputFormatInfo* FormatAtIndex(int listIndex) {
  for (const OutputFormatInfo& f : kFormats) {
    if (f.listIndex == listIndex) return &f;
  }
  return nullptr;
}

const OutputFormatInfo* FormatByCliName(std::string_view name) {
  const std::string lower = Lower(name);
  for (const OutputFormatInfo& f : kFormats) {
    if (f.cliName == lower) return &f;
  }
  return nullptr;
}

std::string ExtensionOf(const OutputFormatInfo& format, const EncoderSettings& settings) {
  const FormatExtension* e = ChosenExtension(format, settings);
  return e == nullptr ? std::string() : std::string(e->text);
}

TagContainer TagsOf(const OutputFormatInfo& format, const EncoderSettings& settings) {
  const FormatExtension* e = ChosenExtension(format, settings);
  return e == nullptr ? TagContainer::None : e->tags;
}

int FormatBitrate(const OutputFormatInfo& format, int index) {
  if (format.bitrates == BitrateTable::Kbps) return index;
  return BitrateFromIndex(index, format.bitrates == BitrateTable::Mp2);
}

}  // namespace sonvia::convert
