/*
 * Builds the argument lists with which lame-style programs, oggenc and faac are started. Each
 * public builder begins with the program name and appends options in a fixed order through the
 * small helpers above it. Tag texts and the output path go through Quoted, option names and
 * numbers through Bare. A lone "-" in each list makes the encoder read its sound from standard
 * input.
 */
#include "EncoderArguments.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

namespace sonvia {

namespace {

CommandArg Bare(std::string value) {
  return CommandArg{std::move(value), false};
}
CommandArg Quoted(std::string value) {
  return CommandArg{std::move(value), true};
}
CommandArg Number(int value) {
  return Bare(std::to_string(value));
}

// Adds both arguments even for an empty text, so the option is still followed by its own value.
void AddTag(std::vector<CommandArg>& args, const char* option, const std::string& text) {
  args.push_back(Bare(option));
  args.push_back(Quoted(text));
}

// The options of title, artist, album, genre, year and track, in the order they are written.
using TagOptions = std::array<const char*, 6>;

void AddTags(std::vector<CommandArg>& args, const TagOptions& options, const TagTexts& tags) {
  const std::string track = TrackArgument(tags.track);
  // Same order as TagOptions: the two are matched by index, so a tag added or moved here must
  // change in each caller's option list too.
  const std::string* texts[] = {&tags.title, &tags.artist, &tags.album,
                                &tags.genre, &tags.year,   &track};
  for (size_t i = 0; i < options.size(); ++i)
    AddTag(args, options[i], *texts[i]);
}

// The value of options.mode decides which bitrate fields are read; an unlisted mode adds nothing.
void AddMp3Mode(std::vector<CommandArg>& args, const Mp3Options& options) {
  switch (options.mode) {
    case 0:
      args.push_back(Bare("-b"));
      args.push_back(Number(options.cbrKbps));
      break;
    case 1:
      args.push_back(Bare("--abr"));
      args.push_back(Number(options.abrKbps));
      break;
    case 2:
      args.push_back(Bare("-v"));
      // The quality is joined to its option, 2 giving "-V2", while the bitrates follow theirs as
      // separate arguments.
      args.push_back(Bare("-V" + std::to_string(options.vbrQuality)));
      args.push_back(Bare("-B"));
      args.push_back(Number(options.maxVbrKbps));
      break;
    default:
      break;
  }
}

void AddMp3Channels(std::vector<CommandArg>& args, int channelIndex) {
  static const char* const kLetters[] = {"m", "s", "j", "f", "d"};
  args.push_back(Bare("-m"));
  if (channelIndex >= 0 && channelIndex < 5) args.push_back(Bare(kLetters[channelIndex]));
}

void AddOggMode(std::vector<CommandArg>& args, const OggOptions& options) {
  switch (options.mode) {
    case 0:
      args.push_back(Bare("-q"));
      args.push_back(Bare(OggQualityText(options.quality)));
      break;
    case 1:
      // For oggenc -m and -M bound the bitrate; in the MP3 list -m is the channel mode.
      args.push_back(Bare("-m"));
      args.push_back(Number(options.minKbps));
      args.push_back(Bare("-M"));
      args.push_back(Number(options.maxKbps));
      break;
    case 2:
      args.push_back(Bare("-b"));
      args.push_back(Number(options.cbrKbps));
      break;
    default:
      break;
  }
}

}  // namespace

// Checks the text but never rewrites it: "3/12" parses as 3, stops at "/" and comes back whole.
// "0/5", "-2", "7b" and a number too large for int all give an empty string.
std::string TrackArgument(const std::string& track) {
  std::size_t at = track.find_first_not_of(" \t");
  if (at == std::string::npos) return {};
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
  // first.
  if (track[at] == '+') ++at;
  int number = 0;
  const char* end = track.data() + track.size();
  const auto [next, error] = std::from_chars(track.data() + at, end, number);
  const bool rest = next == end || *next == '/' || *next == ' ' || *next == '\t';
  return error == std::errc() && number > 0 && rest ? track : std::string();
}

std::string YearArgument(const std::string& year) {
  // The size test comes first and keeps begin() + 4 in range. Only the first four characters
  // count: "20240517" gives "2024", while "May 2024" stays whole.
  const bool digits = year.size() >= 4 && std::all_of(year.begin(), year.begin() + 4,
                                                      [](char c) { return c >= '0' && c <= '9'; });
  return digits ? year.substr(0, 4) : year;
}

std::vector<CommandArg> Mp3Arguments(const Mp3Options& options, const TagTexts& tags,
                                     const std::string& outPath) {
  // lame refuses a genre number outside its list; this makes it drop that tag and encode.
  std::vector<CommandArg> args{Bare(options.program), Bare("--ignore-tag-errors")};
  AddMp3Mode(args, options);
  AddMp3Channels(args, options.channelIndex);
  args.push_back(Bare("-q"));
  args.push_back(Number(options.qualityIndex));
  // A copy, so the caller's tags keep the full date; the Ogg and AAC builders pass the year on
  // unshortened.
  TagTexts id3v23 = tags;
  id3v23.year = YearArgument(tags.year);
  AddTags(args, {"--tt", "--ta", "--tl", "--tg", "--ty", "--tn"}, id3v23);
  // Input and output are told apart by position here, so "-" must come before the path.
  args.push_back(Bare("-"));
  args.push_back(Quoted(outPath));
  return args;
}

std::vector<CommandArg> OggArguments(const OggOptions& options, const TagTexts& tags,
                                     const std::string& outPath) {
  std::vector<CommandArg> args{Bare("oggenc")};
  if (options.channelIndex == 0) args.push_back(Bare("--downmix"));
  AddTags(args, {"-t", "-a", "-l", "-G", "-d", "-N"}, tags);
  AddOggMode(args, options);
  args.push_back(Bare("-o"));
  args.push_back(Quoted(outPath));
  args.push_back(Bare("-"));
  return args;
}

std::string OggQualityText(int sliderValue) {
  // Written from whole numbers so that no locale can change the separator.
  const int whole = sliderValue / 10;
  // The remainder takes the sign of the dividend, so -15 leaves -5 here; the sign is already
  // carried by the whole part, giving "-1.5".
  const int tenth = std::abs(sliderValue % 10);
  // Integer division turns -5 into 0 and loses the sign, hence the written "-0", which becomes
  // "-0.5".
  std::string text = (sliderValue < 0 && whole == 0) ? "-0" : std::to_string(whole);
  if (tenth != 0) text += "." + std::to_string(tenth);
  return text;
}

std::vector<CommandArg> AacArguments(const AacOptions& options, const TagTexts& tags,
                                     const std::string& outPath) {
  std::vector<CommandArg> args{Bare("faac")};
  if (options.mode == 0) {
    args.push_back(Bare("-q"));
    args.push_back(Number(options.quality));
  } else {
    args.push_back(Bare("-b"));
    args.push_back(Number(options.abrKbps));
  }
  if (options.outFormatIndex != 0) {
    AddTags(args, {"--title", "--artist", "--album", "--genre", "--year", "--track"}, tags);
  }
  args.push_back(Bare("-o"));
  args.push_back(Quoted(outPath));
  args.push_back(Bare("-"));
  return args;
}

}  // namespace sonvia
