// sonvia-convert seen from outside: signals, encoder argument lists, JSON lines, help.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "CliFixture.h"
#include "CliOptions.h"
#include "HelpText.h"

extern char** environ;

namespace sonvia::cli::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::ReadText;
using sonvia::test::RunProgram;
using sonvia::test::WriteFile;

// A program running beside the test, its output into files; killed if still running at the end.
class Background {
 public:
  Background(const std::vector<std::string>& args, const std::string& outFile,
             const std::string& errFile) {
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit status once it ended within the timeout; -1 otherwise.
  int Wait() {
    int status = -1;
    const bool ended = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return -1;
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
};

// True while the process runs (a zombie that no one reaps counts as gone).
bool Alive(int pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field, state;
  stat >> field >> field >> state;  // pid, (name), state; a stub's name has no blank
  return state != "Z";
}

TEST_F(CliTest, SignalsCancelEveryRunningConversionAndTouchNoSource) {
  AddHangingStub("lame");
  std::map<std::string, std::string> sources;
  for (const char* name : {"one.wav", "two.wav", "three.wav"})
    sources[Tone(name, 5)] = "";
  for (auto& [path, bytes] : sources)
    bytes = ReadText(path);
  MakeDir("out");
  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal);
    fs::remove_all(stubs_.File("pids"));
    fs::create_directory(stubs_.File("pids"));
    Background run(
        {"/usr/bin/env", "-C", work_.path(), "PATH=" + SearchPath(), kProgram, "one.wav", "two.wav",
         "three.wav", "-f", "mp3", "--keep-names", "-j", "2", "--delete-source", "-o", "out"},
        Path("stdout"), Path("stderr"));
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(WaitUntil([&] { return StubPids().size() == 2; }));
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    EXPECT_EQ(run.Wait(), status);
    EXPECT_TRUE(fs::is_empty(Path("out"))) << "no output, not even a temporary one";
    for (const auto& [path, bytes] : sources)
      EXPECT_EQ(ReadText(path), bytes) << path;
    for (int pid : StubPids())
      EXPECT_TRUE(WaitUntil([pid] { return !Alive(pid); })) << "encoder " << pid << " left";
    EXPECT_EQ(StubPids().size(), 2u) << "nothing more started";
    EXPECT_NE(ReadText(Path("stderr")).find("Aktion wurde Abbgebrochen."), std::string::npos);
    EXPECT_NE(ReadText(Path("stdout"))
                  .find("one.wav: Abbgebrochen. Unvollständige Datei "
                        "\"one.mp3\" wurde gelöscht."),
              std::string::npos)
        << ReadText(Path("stdout"));
    fs::remove(Path("stdout"));
    fs::remove(Path("stderr"));
  }
}

TEST_F(CliTest, EncoderArgumentsFollowBitrateQualityAndTagOptions) {
  AddRecordingStub("lame");
  AddRecordingStub("oggenc");
  Tone("a.wav");
  const auto argsOf = [&](const std::string& program, std::vector<std::string> options) {
    std::vector<std::string> args = {"a.wav", "--keep-names", "-o", "out"};
    args.insert(args.end(), options.begin(), options.end());
    (void)Convert(args);  // the stub's output is no audio: the run fails, the arguments stand
    std::vector<std::string> recorded = StubArgs(program);
    if (recorded.size() >= 2) recorded.resize(recorded.size() - 2);  // the output path, "-"
    return recorded;
  };
  using Args = std::vector<std::string>;
  const Args mp3 = argsOf("lame", {"-b", "190", "--tag", "title=Zwei Wörter", "--tag", "track=7"});
  EXPECT_EQ(Args(mp3.begin(), mp3.begin() + 3), (Args{"--ignore-tag-errors", "-b", "192"}));
  EXPECT_EQ(Args(mp3.end() - 12, mp3.end()), (Args{"--tt", "Zwei Wörter", "--ta", "", "--tl", "",
                                                   "--tg", "", "--ty", "", "--tn", "7"}));
  const Args vbr = argsOf("lame", {"-q", "3"});
  EXPECT_EQ(vbr[2], "-V3");
  const Args ogg = argsOf("oggenc", {"-f", "ogg", "-q", "55"});
  const Args quality = {"-q", "5.5"};
  EXPECT_NE(std::search(ogg.begin(), ogg.end(), quality.begin(), quality.end()), ogg.end());
}

TEST_F(CliTest, JsonRecordsSayWhichTagsEachOutputKeptAndDropped) {
  Tone("in/lied.flac", 0.3,
       {"-metadata", "artist=A", "-metadata", "title=T", "-metadata", "composer=K", "-metadata",
        "REPLAYGAIN_TRACK_GAIN=-6.50 dB"});
  for (const auto& [format, expected] : std::vector<std::pair<std::string, std::string>>{
           {"wma", "ARTIST COMPOSER TITLE | REPLAYGAIN_TRACK_GAIN | 0"},
           {"ogg", "ARTIST COMPOSER REPLAYGAIN_TRACK_GAIN TITLE |  | 0"}}) {
    SCOPED_TRACE(format);
    const RunResult r = Convert({"--json", "in/lied.flac", "-f", format, "-o", "out"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(WriteFile(Path("events.json"), r.out));
    const RunResult parsed = RunProgram(
        "python3",
        {"-c",
         "import json, sys\n"
         "for line in sys.stdin:\n"
         "    e = json.loads(line)\n"
         "    if e['event'] == 'done':\n"
         "        t = e['tags']\n"
         "        print(' '.join(t['kept']), '|', ' '.join(t['dropped']), '|', t['pictures'])\n"},
        Path("events.json"));
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err << r.out;
    EXPECT_EQ(parsed.out, expected + "\n");
  }
}

TEST_F(CliTest, JsonLinesParseWhateverThePathsHold) {
  Tone("in/gut.wav");
  Tone("in/neue\nZeile \"q\" \\.wav");
  Tone("in/\xff\xfe kaputt.wav");
  ASSERT_TRUE(WriteFile(Path("in/schlecht.wav"), "kein Ton"));
  const RunResult r = Convert({"--json", "in", "-f", "wav", "--keep-names", "-o", "out"});
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_TRUE(WriteFile(Path("events.json"), r.out));
  // Every line one object; prints the events, and the summary's counts.
  const RunResult parsed = RunProgram(
      "python3",
      {"-c",
       "import json, sys\n"
       "for line in sys.stdin:\n"
       "    e = json.loads(line)\n"
       "    if e['event'] == 'progress': continue\n"
       "    if e['event'] == 'summary':\n"
       "        print('summary', e['converted'], e['failed'], e['exit_status'])\n"
       "    else:\n"
       "        print(e['event'], e['source'].rsplit('/', 1)[-1].encode('unicode_escape'))\n"},
      Path("events.json"));
  ASSERT_EQ(parsed.exitCode, 0) << parsed.err << r.out;
  std::multiset<std::string> events;
  for (const std::string& line : Lines(parsed.out))
    events.insert(line);
  EXPECT_EQ(events, (std::multiset<std::string>{
                        "started b'\\\\ufffd\\\\ufffd kaputt.wav'",
                        "done b'\\\\ufffd\\\\ufffd kaputt.wav'",
                        "started b'gut.wav'",
                        "done b'gut.wav'",
                        "started b'neue\\\\nZeile \"q\" \\\\\\\\.wav'",
                        "done b'neue\\\\nZeile \"q\" \\\\\\\\.wav'",
                        "started b'schlecht.wav'",
                        "failed b'schlecht.wav'",
                        "summary 3 1 1",
                    }))
      << parsed.out;
  EXPECT_EQ(Lines(parsed.out).back(), "summary 3 1 1");
}

TEST_F(CliTest, HelpManualPageAndCompletionNameEveryOption) {
  const RunResult help = Convert({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, HelpText());
  EXPECT_NE(help.out.find("Beispiel:\n  sonvia-convert "), std::string::npos);
  const std::string manual = ReadText(SONVIA_SOURCE_DIR "/src/cli/sonvia-convert.1");
  const std::string completion =
      ReadText(SONVIA_SOURCE_DIR "/src/cli/sonvia-convert.bash-completion");
  for (const std::string& name : LongOptionNames()) {
    EXPECT_NE(help.out.find("--" + name), std::string::npos) << name;
    std::string roff = "\\-\\-";
    for (char c : name)
      roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find(roff), std::string::npos) << roff;
    EXPECT_NE(completion.find("--" + name), std::string::npos) << name;
  }
  const RunResult version = Convert({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, VersionText());
}

TEST_F(CliTest, ProgramLinksNoQt) {
  const RunResult r = RunProgram("readelf", {"--dynamic", kProgram});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "libavformat")) << r.out;
  EXPECT_FALSE(Contains(r.out, "libQt")) << r.out;
}

}  // namespace
}  // namespace sonvia::cli::test
