/*
 * Makes tagged audio files and pictures by running the real command-line tools, and reads tags and
 * pictures back through ffprobe and ffmpeg. EncoderOutput streams a WAV file into the program that
 * EncoderCommand picks by the extension of the output name; MakeWithFfmpeg leaves codec and tags
 * to its caller. Failed runs are reported as test failures while the path is still returned, so a
 * caller's later checks may fail as well. AttachedPicture is the exception and gives an empty
 * result instead.
 */
#include "MadeFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "FfmpegTools.h"
#include "Files.h"
#include "RunProgram.h"
#include "WavBuilder.h"

extern "C" {
#include <libavutil/log.h>
}

namespace sonvia::testing {
namespace {

// FFmpeg's complaints about the broken files read in these tests would only clutter the log.
const bool kFfmpegQuiet = [] {
  // Runs before main, as part of initialising the constant, and holds for the whole process. The
  // ffmpeg programs started below are separate processes and get their own "-v" option.
  av_log_set_level(AV_LOG_QUIET);
  return true;
}();

std::string Lower(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // the bytes of umlauts can be as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Program(const std::string& name) {
  return std::string(SONVIA_BIN_DIR) + "/" + name;
}

// The program and arguments that write out from a WAV stream on standard input.
std::pair<std::string, std::vector<std::string>> EncoderCommand(const std::string& out,
                                                                const SixTexts& t) {
  // The comparison is case-sensitive, and an extension not named below ends up with faac: "a.MP3"
  // would not go to lame.
  const std::string ext = std::filesystem::path(out).extension().string();
  if (ext == ".mp3") {
    return {"lame",
            {"--quiet", "-b", "128", "--tt", t.title, "--ta", t.artist, "--tl", t.album, "--tg",
             t.genre, "--ty", t.year, "--tn", t.track, "-", out}};
  }
  if (ext == ".ogg") {
    return {"oggenc",
            {"-Q", "-q", "3", "-t", t.title, "-a", t.artist, "-l", t.album, "-G", t.genre, "-d",
             t.year, "-N", t.track, "-o", out, "-"}};
  }
  if (ext == ".mp2") {
    return {Program("sonvia-mp2"),
            {"-b", "192", "--tt", t.title, "--ta", t.artist, "--tl", t.album, "--tg", t.genre,
             "--ty", t.year, "--tn", t.track, "-", out}};
  }
  if (ext == ".wma") {
    // "-nostdin" turns off ffmpeg's key commands, as standard input carries the WAV here. The tags
    // go under the names used in ASF files, so the artist is "author" and the year "WM/Year".
    return {"ffmpeg", {"-nostdin",  "-v",
                       "error",     "-y",
                       "-i",        "-",
                       "-c:a",      "wmav2",
                       "-b:a",      "128k",
                       "-metadata", "title=" + t.title,
                       "-metadata", "author=" + t.artist,
                       "-metadata", "WM/AlbumTitle=" + t.album,
                       "-metadata", "WM/Genre=" + t.genre,
                       "-metadata", "WM/Year=" + t.year,
                       "-metadata", "WM/Track=" + t.track,
                       out}};
  }
  // WAV output gets none of the texts.
  if (ext == ".wav") return {"ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", "-", out}};
  return {Program("faac"),
          {"-q", "100", "--title", t.title, "--artist", t.artist, "--album", t.album, "--genre",
           t.genre, "--year", t.year, "--track", t.track, "-o", out, "-"}};
}

}  // namespace

std::vector<std::string> FfmpegMetadata(const SixTexts& t) {
  // Date and track are fixed, so other values in t.year and t.track have no effect here.
  return {"-metadata", "artist=" + t.artist, "-metadata", "title=" + t.title,
          "-metadata", "album=" + t.album,   "-metadata", "genre=" + t.genre,
          "-metadata", "date=2004-05-01",    "-metadata", "track=3/12"};
}

std::string MakeWithFfmpeg(const TempDir& dir, const std::string& name,
                           const std::vector<std::string>& options,
                           const std::vector<std::string>& extraInputs) {
  std::vector<std::string> args = test::Tone(440, 44100, 1.0);
  // ffmpeg applies an option to the next file named, so the inputs must all come before the output
  // options that follow.
  args.insert(args.end(), extraInputs.begin(), extraInputs.end());
  args.insert(args.end(), {"-ac", "2"});
  args.insert(args.end(), options.begin(), options.end());
  const std::string out = dir.PathOf(name);
  EXPECT_TRUE(test::Ffmpeg(args, out)) << "ffmpeg could not make " << name;
  return out;
}

Bytes PictureBytes(const TempDir& dir, const std::string& format) {
  const std::string out = dir.PathOf("picture." + format);
  // Both sources are endless; "-frames:v 1" ends the run after one picture. The file extension
  // selects the picture format.
  const std::string source = format == "png" ? "color=c=red:s=8x8" : "testsrc=s=32x32";
  EXPECT_TRUE(test::Ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1"}, out));
  return test::ReadFile(out);
}

std::string EncoderOutput(const TempDir& dir, const std::string& name, const SixTexts& texts) {
  // The added ending keeps input and output apart even for WAV: "a.wav" is made from
  // "a.wav.in.wav".
  const std::string wav = dir.Write(name + ".in.wav", test::MakeWav({}, true));
  const std::string out = dir.PathOf(name);
  const auto [program, args] = EncoderCommand(out, texts);
  const test::RunResult r = test::RunProgram(program, args, wav);
  EXPECT_EQ(r.exitCode, 0) << program << ": " << r.err;
  std::filesystem::remove(wav);
  return out;
}

Bytes AttachedPicture(const std::string& path) {
  // ffmpeg shows attached pictures as video streams. "-c copy" passes the stored bytes on without
  // encoding them again. Without such a stream ffmpeg fails, which gives the empty result, as does
  // any other failed run.
  const test::RunResult r =
      test::RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-c",
                                  "copy", "-f", "rawvideo", "-"});
  return r.exitCode == 0 ? Bytes(r.out.begin(), r.out.end()) : Bytes{};
}

std::map<std::string, std::string> ProbeTags(const std::string& path) {
  std::map<std::string, std::string> tags;
  for (const auto& [key, value] : test::Probe(path)) {
    // "TAG:TLEN" becomes "tlen". When a name occurs twice, the later value stays.
    if (key.starts_with("TAG:")) tags[Lower(key.substr(4))] = value;
  }
  return tags;
}

}  // namespace sonvia::testing
