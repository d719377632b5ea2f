/*
 * Holds one table, kFormats, that ties an output format to its texts, extensions, controls and
 * functions, and the look-ups that read it. A conversion runs through an entry's functions in
 * turn: configure copies the settings into the Conversion, write turns the decode stream into a
 * file using them, and check, where set, judges the result. The look-ups hand out pointers and
 * references into the table, which stay valid while the program runs. A new format needs an entry
 * at the end and a larger array size.
 */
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

// The combo boxes store a list index, not a bitrate. The flag picks the list: false the general
// one, true the MP2 one, so an index means nothing without its list.
int GeneralKbps(int index) {
  return BitrateFromIndex(index, false);
}
int Mp2Kbps(int index) {
  return BitrateFromIndex(index, true);
}

// The constant and maximum bitrates are list indexes and go through the table, while the average
// bitrate is already in kbit/s and is copied as it is.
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
  // Shares the MP3 options because WriteMp3 writes this format too; program is what sends the
  // arguments to the other encoder.
  Mp3Options& o = c.mp3;
  o.program = "sonvia-mp2";
  // The quality mode is item 1 of the MP2 group but mode 2 in the MP3 options, as the two control
  // tables below show. So 0 stays 0, 1 becomes 2, and an unknown item becomes -1.
  o.mode = s.rgMP2Mode == 0 ? 0 : (s.rgMP2Mode == 1 ? 2 : -1);
  o.cbrKbps = Mp2Kbps(s.cbMP2ConstantBitrate);
  o.vbrQuality = s.JvxSlider5;
  // A fixed ceiling, where ConfigureMp3 reads one from the settings.
  o.maxVbrKbps = 384;
  o.channelIndex = s.cbMP2Channels;
  o.qualityIndex = s.cbMP3Quality;
}

// Filled by position, so the values must follow the field order of the options: mode, quality,
// then minimum, maximum and constant bitrate. They are plain numbers, and a swapped pair would
// still compile.
void ConfigureOgg(const S& s, Conversion& c) {
  c.ogg = {s.rgOGGMode,
           s.JvxSlider2,
           GeneralKbps(s.cbOGGMinBitrate),
           GeneralKbps(s.cbOGGMaxBitrate),
           GeneralKbps(s.cbOGGConstantBitrate),
           s.cbOGGChannels};
}

// Quality comes before bitrate here, but after it in ConfigureWma. cbAACOutFormat also picks the
// file extension through extensionChoice, so encoder and file name follow the same setting.
void ConfigureAac(const S& s, Conversion& c) {
  c.aac = {s.rgAACMode, s.JvxSlider4, GeneralKbps(s.cbAACAverageBitrate), s.cbAACOutFormat};
}

void ConfigureWma(const S& s, Conversion& c) {
  c.wma = {s.rgWMAMode, GeneralKbps(s.cbWMAConstantBitrate), s.JvxSlider3, s.cbWMAChannels};
}

void ConfigureFlac(const S& s, Conversion& c) {
  c.flac.level = s.cbFLACLevel;
}

// The bitrate comes first and needs no table, since the setting holds the kbit/s itself.
void ConfigureOpus(const S& s, Conversion& c) {
  c.opus = {s.seOpusBitrate, s.rgOpusMode};
}

// For WAV and ALAC, which have no options to copy. With it, configure is set in every entry and
// can be called without a null test.
void ConfigureNothing(const S&, Conversion&) {}

// Fits WriteWav, which needs no conversion options, to the signature of WriteFunction.
Written WriteWavFile(const Conversion&, DecodeStream& stream, const std::string& path,
                     ConversionProgress& progress, const std::stop_token& stop) {
  return WriteWav(stream, path, progress, stop);
}

// Builds the encoder's arguments from options and tags, then feeds it the decoded sound. It serves
// MP3 and MP2 alike; the options filled by configure make the difference, so configure must have
// run before.
Written WriteMp3(const Conversion& c, DecodeStream& stream, const std::string& path,
                 ConversionProgress& progress, const std::stop_token& stop) {
  return WriteThroughEncoder(Mp3Arguments(c.mp3, c.tags, path), path, stream, progress, stop);
}

Written WriteOgg(const Conversion& c, DecodeStream& stream, const std::string& path,
                 ConversionProgress& progress, const std::stop_token& stop) {
  return WriteThroughEncoder(OggArguments(c.ogg, c.tags, path), path, stream, progress, stop);
}

// The options carry the chosen container as well, which must match the extension already in path.
Written WriteAac(const Conversion& c, DecodeStream& stream, const std::string& path,
                 ConversionProgress& progress, const std::stop_token& stop) {
  return WriteThroughEncoder(AacArguments(c.aac, c.tags, path), path, stream, progress, stop);
}

// The table keeps only spans of these arrays, so they have to be static. A format without an
// extension setting uses item 0.
constexpr std::array<FormatExtension, 1> kMp3Extensions = {{{".mp3", TagContainer::Id3v2}}};
// With carry-over only: the design's WAV output has no tags of its own.
constexpr std::array<FormatExtension, 1> kWavExtensions = {{{".wav", TagContainer::Riff}}};
constexpr std::array<FormatExtension, 1> kWmaExtensions = {{{".wma", TagContainer::Asf}}};
constexpr std::array<FormatExtension, 1> kOggExtensions = {{{".ogg", TagContainer::Ogg}}};
// By cbAACOutFormat; the ADTS stream holds no tags.
constexpr std::array<FormatExtension, 4> kAacExtensions = {{{".aac", TagContainer::None},
                                                            {".mp4", TagContainer::Mp4},
                                                            {".m4a", TagContainer::Mp4},
                                                            {".m4b", TagContainer::Mp4}}};
constexpr std::array<FormatExtension, 1> kMp2Extensions = {{{".mp2", TagContainer::Id3v2}}};
constexpr std::array<FormatExtension, 1> kFlacExtensions = {{{".flac", TagContainer::Flac}}};
constexpr std::array<FormatExtension, 1> kOpusExtensions = {{{".opus", TagContainer::Ogg}}};
// AAC lists ".m4a" too. TagsOfExtension looks at the extension alone, so both entries must name
// the same container.
constexpr std::array<FormatExtension, 1> kAlacExtensions = {{{".m4a", TagContainer::Mp4}}};

// Read as: mode group, its item for a bitrate, the bitrate setting, its item for a quality, the
// quality setting, and the quality's range. For MP3, a bitrate selects item 0 and a quality item
// 2, from 0 to 9.
constexpr FormatControls kMp3Controls{&S::rgMP3Mode, 0, &S::cbMP3Bitrate, 2, &S::JvxSlider1, 0, 9};
// The items are numbered by this format's own radio group: here a bitrate is item 2 and a quality
// item 0.
constexpr FormatControls kOggControls{
    &S::rgOGGMode, 2, &S::cbOGGConstantBitrate, 0, &S::JvxSlider2, 0, 100};
constexpr FormatControls kWmaControls{
    &S::rgWMAMode, 0, &S::cbWMAConstantBitrate, 1, &S::JvxSlider3, 0, 100};
// A quality is item 0 and runs from 10 to 500, so a value cannot be carried over from another
// format's scale.
constexpr FormatControls kAacControls{
    &S::rgAACMode, 1, &S::cbAACAverageBitrate, 0, &S::JvxSlider4, 10, 500};
constexpr FormatControls kMp2Controls{
    &S::rgMP2Mode, 0, &S::cbMP2ConstantBitrate, 1, &S::JvxSlider5, 1, 99};
// The bitrate of every Opus mode; no quality scale.
constexpr FormatControls kOpusControls{
    &S::rgOpusMode, -1, &S::seOpusBitrate, 0, nullptr, 0, 0, 6, 256};

// Short names for the table. The WAV entry sets no depth and so keeps the default,
// SampleDepth::Cd.
constexpr auto kFull = SampleDepth::Full;
constexpr auto kLossless = SampleDepth::Lossless;

// The list's order is the format's number: new formats go at the end.
const std::array<OutputFormatInfo, 9> kFormats = {{
    {.id = OutputFormat::Mp3,
     .listIndex = 0,
     .listText = "MPEG-1 Audio Layer 3 (MP3)",
     .cliName = "mp3",
     .routine = Routine::Mp3,
     .settingsTab = 1,
     .extensions = kMp3Extensions,
     .configure = ConfigureMp3,
     .write = WriteMp3,
     .maxChannels = 2,  // lame takes at most two
     .lengthFrame = true,
     .unnamedOutput = true,
     .controls = &kMp3Controls,
     .depth = kFull},
    {.id = OutputFormat::Wav,
     .listIndex = 1,
     .listText = "WAVE (WAV)",
     .cliName = "wav",
     .routine = Routine::Wav,
     .settingsTab = 0,
     .extensions = kWavExtensions,
     .configure = ConfigureNothing,
     .write = WriteWavFile,
     .wavFile = true,
     .unnamedOutput = true,
     .uncreatableStopsBatch = true},
    {.id = OutputFormat::Wma,
     .listIndex = 2,
     .listText = "Windows Media Audio (WMA)",
     .cliName = "wma",
     .routine = Routine::Wma,
     .settingsTab = 3,
     .extensions = kWmaExtensions,
     .configure = ConfigureWma,
     .write = WriteWma,
     .unnamedOutput = true,
     .controls = &kWmaControls,
     .depth = kFull},
    {.id = OutputFormat::Ogg,
     .listIndex = 3,
     .listText = "Vorbis OGG (OGG)",
     .cliName = "ogg",
     .routine = Routine::Ogg,
     .settingsTab = 2,
     .extensions = kOggExtensions,
     .configure = ConfigureOgg,
     .write = WriteOgg,
     .unnamedOutput = true,
     .controls = &kOggControls,
     .depth = kFull},
    {.id = OutputFormat::Aac,
     .listIndex = 4,
     .listText = "Advanced Audio Codec (AAC)",
     .cliName = "aac",
     .routine = Routine::Aac,
     .settingsTab = 4,
     .extensions = kAacExtensions,
     .extensionChoice = &S::cbAACOutFormat,
     .configure = ConfigureAac,
     .write = WriteAac,
     .controls = &kAacControls,
     .depth = kFull},
    {.id = OutputFormat::Mp2,
     .listIndex = 5,
     .listText = "MPEG-1 Audio Layer 2 (MP2)",
     .cliName = "mp2",
     .routine = Routine::Mp3,  // through the Layer II program, with the MP3 routine's arguments
     .settingsTab = -1,
     .extensions = kMp2Extensions,
     .bitrates = BitrateTable::Mp2,
     .configure = ConfigureMp2,
     .write = WriteMp3,
     .maxChannels = 2,
     .lengthFrame = true,
     .unnamedOutput = true,
     .controls = &kMp2Controls,
     .depth = kFull},
    {.id = OutputFormat::Flac,
     .listIndex = 6,
     .listText = "Free Lossless Audio Codec (FLAC)",
     .cliName = "flac",
     .routine = Routine::None,
     .settingsTab = 6,
     .extensions = kFlacExtensions,
     .configure = ConfigureFlac,
     .write = WriteFlac,
     .maxChannels = 8,
     .unnamedOutput = true,
     .depth = kLossless,
     .fixedFormat = true,
     .check = VerifyFlac},
    {.id = OutputFormat::Opus,
     .listIndex = 7,
     .listText = "Opus (OPUS)",
     .cliName = "opus",
     .routine = Routine::None,
     .settingsTab = 7,
     .extensions = kOpusExtensions,
     .bitrates = BitrateTable::Kbps,
     .configure = ConfigureOpus,
     .write = WriteOpus,
     .maxChannels = 8,
     .unnamedOutput = true,
     .r128Gains = true,
     .controls = &kOpusControls,
     .depth = kFull,
     .check = CheckOpusLength},
    {.id = OutputFormat::Alac,
     .listIndex = 8,
     .listText = "Apple Lossless (ALAC)",
     .cliName = "alac",
     .routine = Routine::None,
     .settingsTab = 0,  // no settings of its own: the general ones, as for WAV
     .extensions = kAlacExtensions,
     .configure = ConfigureNothing,
     .write = WriteAlac,
     .maxChannels = 8,
     .unnamedOutput = true,
     .depth = kLossless,
     .fixedFormat = true,
     .check = VerifyAlac},
}};

// Changes A-Z only, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower;
}

// Resolves the extension for ExtensionOf and TagsOf, so that name and tags come from the same
// item. For AAC, setting 2 gives ".m4a"; -1 or 4 is out of range and gives null.
const FormatExtension* ChosenExtension(const OutputFormatInfo& f, const EncoderSettings& s) {
  // extensionChoice is a pointer to a member, read here from the given settings.
  const int choice = f.extensionChoice == nullptr ? 0 : s.*(f.extensionChoice);
  if (choice < 0 || choice >= static_cast<int>(f.extensions.size())) return nullptr;
  return &f.extensions[static_cast<std::size_t>(choice)];
}

}  // namespace

std::span<const OutputFormatInfo> OutputFormats() {
  return kFormats;
}

// An id without an entry gives the first one, MP3, so the reference is valid for every argument.
const OutputFormatInfo& FormatInfo(OutputFormat format) {
  const auto it = std::find_if(kFormats.begin(), kFormats.end(),
                               [format](const OutputFormatInfo& f) { return f.id == format; });
  return it != kFormats.end() ? *it : kFormats.front();
}

// Compares the stored listIndex rather than using it as a position, so an index such as -1 simply
// finds nothing.
const OutputFormatInfo* FormatAtIndex(int listIndex) {
  for (const OutputFormatInfo& f : kFormats) {
    if (f.listIndex == listIndex) return &f;
  }
  return nullptr;
}

// Only the given name is lower-cased ("FLAC" finds "flac"), so the names in the table must be
// lower case.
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

// None has two causes: an extension setting out of range, or a container without tags such as
// ".aac".
TagContainer TagsOf(const OutputFormatInfo& format, const EncoderSettings& settings) {
  const FormatExtension* e = ChosenExtension(format, settings);
  return e == nullptr ? TagContainer::None : e->tags;
}

// The comparison is exact and the first match wins. An empty result means an unknown extension,
// while ".aac" is known and gives TagContainer::None.
std::optional<TagContainer> TagsOfExtension(std::string_view extension) {
  for (const OutputFormatInfo& f : kFormats) {
    for (const FormatExtension& e : f.extensions) {
      if (e.text == extension) return e.tags;
    }
  }
  return std::nullopt;
}

// For Opus, 128 comes back as 128, without a range check; for the others it is an index into the
// general or the MP2 list.
int FormatBitrate(const OutputFormatInfo& format, int index) {
  if (format.bitrates == BitrateTable::Kbps) return index;
  return BitrateFromIndex(index, format.bitrates == BitrateTable::Mp2);
}

}  // namespace sonvia::convert
