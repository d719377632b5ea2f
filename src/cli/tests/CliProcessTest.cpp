// sonvia-convert seen from outside: signals, encoder argument lists, JSON lines, help.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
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
#include "SettingValues.h"

// POSIX leaves it to the program to declare this variable. It goes to posix_spawn and execve
// below, so a started program gets the test's own environment unless /usr/bin/env changes it.
extern char** environ;

namespace sonvia::cli::test {
namespace {

namespace fs = std::filesystem;
using sonvia::test::ReadText;
using sonvia::test::RunProgram;
using sonvia::test::WriteFile;

// A program running beside the test, its output into files (or standard output into a
// descriptor); killed if still running at the end.
class Background {
 public:
  // The child opens outFile itself, as descriptor 1, through a file action. An existing file is
  // not emptied first, so a caller that reuses a path removes the file between runs. If the start
  // fails, pid() stays 0, which callers check before they send a signal.
  Background(const std::vector<std::string>& args, const std::string& outFile,
             const std::string& errFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT, 0644);
    Start(args, &actions, errFile);
  }
  // The child gets a duplicate of outFd as its standard output. The caller keeps its own
  // descriptor and has to close it; as long as a write end stays open here, a reader of the pipe
  // sees no end of file.
  Background(const std::vector<std::string>& args, int outFd, const std::string& errFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    Start(args, &actions, errFile);
  }
  // Two copies would hold the same process id, and the second destructor would signal and wait for
  // a process that the first has already reaped.
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() {
    // 0 means that nothing was started or that Wait has reaped the process. The check matters:
    // kill with a pid of 0 would send SIGKILL to the test's own process group.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit status once it ended within the timeout; -1 otherwise.
  int Wait() {
    int status = -1;
    // With WNOHANG waitpid returns 0 while the child runs and its pid once it has been reaped, so
    // the condition can be polled and the timeout holds even if the program hangs.
    const bool ended = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return -1;
    // Once reaped, the number may be given to another process, so the destructor must not signal
    // it any more.
    pid_ = 0;
    // A process killed by a signal gives -1, not 128 plus the signal. A test that expects 130
    // therefore shows that the program handled SIGINT and exited by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Completes the file actions the constructor began, starts the program and destroys the actions,
  // so each constructor only has to initialise them and set descriptor 1.
  void Start(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions,
             const std::string& errFile) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which has to live until posix_spawn returns. The
    // cast is needed because its signature takes char* const[], though the strings are not written
    // to.
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // With an empty standard input the program cannot take input from the terminal or the pipe the
    // tests were started with.
    posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions, 2, errFile.c_str(), O_WRONLY | O_CREAT, 0644);
    // posix_spawn does not search PATH, so the first argument has to be a path such as
    // /usr/bin/env. It returns an error number on failure and may leave the pid unspecified, hence
    // the reset to 0.
    if (posix_spawn(&pid_, argv[0], actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(actions);
  }
  pid_t pid_ = 0;
};

// True while the process runs (a zombie that no one reaps counts as gone).
bool Alive(int pid) {
  // Signal 0 delivers nothing and only checks whether the process can be signalled. A zombie still
  // passes this check, which is why its state is read as well.
  if (::kill(pid, 0) != 0) return false;
  // If the process vanishes between the check and this read, state stays empty and the result is
  // true. Callers poll with WaitUntil, so the next round sees it gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field, state;
  stat >> field >> field >> state;  // pid, (name), state; a stub's name has no blank
  return state != "Z";
}

// The hanging encoder never finishes by itself, so the conversions are certain to be under way
// when the signal comes. With three sources and two jobs, one source is still waiting and must not
// be started after the cancel.
TEST_F(CliTest, SignalsCancelEveryRunningConversionAndTouchNoSource) {
  AddHangingStub("lame");
  // Maps each source's path to its bytes. The contents are read once before the rounds, and every
  // round compares against them, since --delete-source would let a wrongly finished conversion
  // remove a source.
  std::map<std::string, std::string> sources;
  for (const char* name : {"one.wav", "two.wav", "three.wav"})
    sources[Tone(name, 5)] = "";
  for (auto& [path, bytes] : sources)
    bytes = ReadText(path);
  MakeDir("out");
  // The expected status is 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM is 15
  // and gives 143, SIGHUP is 1 and gives 129.
  for (const auto& [signal, status] :
       {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(signal);
    // Process ids left from the round before would satisfy the wait for two encoders before this
    // round's had started.
    fs::remove_all(stubs_.File("pids"));
    fs::create_directory(stubs_.File("pids"));
    // env changes into the work folder, sets PATH so that the stub is found as lame, and then
    // becomes the program by exec. The pid stays the same, so the signal sent below reaches
    // sonvia-convert itself.
    Background run(
        {"/usr/bin/env", "-C", work_.path(), "PATH=" + SearchPath(), kProgram, "one.wav", "two.wav",
         "three.wav", "-f", "mp3", "--keep-names", "-j", "2", "--delete-source", "-o", "out"},
        Path("stdout"), Path("stderr"));
    ASSERT_GT(run.pid(), 0);
    // Both job slots have to be busy before the signal is sent; sent earlier, it could arrive
    // before there is an encoder to cancel.
    ASSERT_TRUE(WaitUntil([&] { return StubPids().size() == 2; }));
    // The signal goes to the one process, not to a process group, so the encoders do not get it
    // from the test and their end is the program's doing.
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    EXPECT_EQ(run.Wait(), status);
    EXPECT_TRUE(fs::is_empty(Path("out"))) << "no output, not even a temporary one";
    for (const auto& [path, bytes] : sources)
      EXPECT_EQ(ReadText(path), bytes) << path;
    // The encoders are not children of the test and cannot be waited for, so their end is polled
    // by pid.
    for (int pid : StubPids())
      EXPECT_TRUE(WaitUntil([pid] { return !Alive(pid); })) << "encoder " << pid << " left";
    EXPECT_EQ(StubPids().size(), 2u) << "nothing more started";
    EXPECT_NE(ReadText(Path("stderr")).find("Aktion wurde Abbgebrochen."), std::string::npos);
    EXPECT_NE(ReadText(Path("stdout"))
                  .find("one.wav: Abbgebrochen. Unvollständige Datei "
                        "\"one.mp3\" wurde gelöscht."),
              std::string::npos)
        << ReadText(Path("stdout"));
    // Background does not truncate its files: without this, the tail of a longer earlier text
    // could stay behind the next round's and satisfy its checks.
    fs::remove(Path("stdout"));
    fs::remove(Path("stderr"));
  }
}

// The reading end of the program's output is closed in two rounds, once right after the start and
// once after the first line has been read while an encoder hangs. The run has to end in both with
// the status a shell reports for SIGPIPE.
TEST_F(CliTest, ClosedStandardOutputStopsTheRunAsACancelDoes) {
  AddHangingStub("lame");
  Tone("one.wav", 5);
  Tone("two.wav", 5);
  MakeDir("out");
  for (const bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst ? "closed while an encoder runs" : "closed before anything is written");
    fs::remove_all(stubs_.File("pids"));
    fs::create_directory(stubs_.File("pids"));
    int fds[2];
    // Close-on-exec keeps the child from inheriting the reading end. If it held one itself, the
    // pipe would still have a reader and its writes would not fail with EPIPE. The duplicate made
    // as descriptor 1 does not carry the flag and stays open.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    Background run(EnvCommand({"--json", "-j", "1", "-f", "mp3", "--keep-names", "one.wav",
                               "two.wav", "-o", "out"}),
                   fds[1], Path("stderr"));
    ::close(fds[1]);
    ASSERT_GT(run.pid(), 0);
    if (readFirst) {
      std::string line;
      char c = 0;
      // Reads byte by byte to stop exactly at the first line's end. The test has closed its own
      // writing end by now, so a program that ends without a line gives end of file here and no
      // hang.
      while (::read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
      EXPECT_TRUE(Contains(line, "\"event\":\"started\"")) << line;
      ASSERT_TRUE(WaitUntil([&] { return StubPids().size() == 1; }));
    }
    ::close(fds[0]);  // as "| head -1" does once it has its line
    // SIGPIPE is 13, so the status is 141. Wait gives -1 for a process that a signal killed, so
    // the program must have exited in an orderly way.
    EXPECT_EQ(run.Wait(), 128 + SIGPIPE) << ReadText(Path("stderr"));
    EXPECT_TRUE(fs::is_empty(Path("out"))) << "no output, not even a temporary one";
    for (int pid : StubPids())
      EXPECT_TRUE(WaitUntil([pid] { return !Alive(pid); })) << "encoder " << pid << " left";
    // Closed at once, the run may stop before or after its first encoder starts, so none or one is
    // right. Two would mean that the second source was begun after the output was gone.
    EXPECT_LE(StubPids().size(), 1u) << "nothing more started";
    fs::remove(Path("stderr"));
  }
}

// Runs args (/usr/bin/env and its arguments) with standard error on a new terminal and standard
// output into outFile; returns what the terminal showed.
std::string RunOnTerminal(const std::vector<std::string>& args, const std::string& outFile) {
  // The argument list is built before the fork, so the child only has to call dup2 and execve, or
  // _exit if that fails.
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The descriptor itself closes on exec; the child keeps only the duplicate that dup2 puts in
  // place of standard output.
  const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return {};
  int terminal = -1;
  // forkpty makes the new terminal the child's standard input, output and error. The child then
  // replaces standard output with the file, which leaves the other two on the terminal. If execve
  // fails, _exit ends the copy of the test process without running its exit handlers.
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::dup2(out, STDOUT_FILENO);
    ::execve(argv[0], argv.data(), environ);
    ::_exit(127);
  }
  ::close(out);
  std::string shown;
  char buffer[4096];
  ssize_t n = 0;
  // The terminal has to be read while the program runs: its buffer is small, and a program that
  // fills it would block. Waiting for the child first could therefore hang.
  while (pid > 0 && (n = ::read(terminal, buffer, sizeof buffer)) > 0)  // EIO once it ended
    shown.append(buffer, static_cast<std::size_t>(n));
  if (terminal >= 0) ::close(terminal);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return shown;
}

// One job fixes the order of the lines in the log, so they can be compared exactly. What the
// terminal showed and what the log holds are checked apart, so that neither text turns up in the
// other.
TEST_F(CliTest, ProgressGoesToStandardErrorOnATerminalWhateverStandardOutputIs) {
  Tone("one.wav");
  Tone("two.wav");
  const std::string shown = RunOnTerminal(
      EnvCommand({"one.wav", "two.wav", "-f", "ogg", "--keep-names", "-j", "1", "-o", "out"}),
      Path("log"));
  EXPECT_TRUE(Contains(shown, "Gesamt: ")) << shown;
  // The sequence erases from the cursor to the end of the screen.
  EXPECT_TRUE(Contains(shown, "\x1b[J")) << "redrawn in place, and taken away at the end";
  EXPECT_FALSE(Contains(shown, "Datei erfolgreich konvertiert.")) << shown;
  // The log holds the plain lines, no escape sequence and no progress.
  EXPECT_EQ(Lines(ReadText(Path("log"))),
            (std::vector<std::string>{
                Path("one.wav") + " -> " + Path("out/one.ogg") + ": Datei erfolgreich konvertiert.",
                Path("two.wav") + " -> " + Path("out/two.ogg") + ": Datei erfolgreich konvertiert.",
                "Vorgang erfolgreich beendet."}));
}

// Stubs in place of lame and oggenc record what they were called with, so the tests see the
// options as the encoder gets them and need no real encoding.
TEST_F(CliTest, EncoderArgumentsFollowBitrateQualityAndTagOptions) {
  AddRecordingStub("lame");
  AddRecordingStub("oggenc");
  Tone("a.wav");
  // Runs a conversion with the extra options and returns the recorded arguments without the last
  // two, which differ in no way that matters here. The size check keeps a program that was not
  // called, and so recorded nothing, from making the new size wrap around.
  const auto argsOf = [&](const std::string& program, std::vector<std::string> options) {
    std::vector<std::string> args = {"a.wav", "--keep-names", "-o", "out"};
    args.insert(args.end(), options.begin(), options.end());
    (void)Convert(args);  // the stub's output is no audio: the run fails, the arguments stand
    std::vector<std::string> recorded = StubArgs(program);
    if (recorded.size() >= 2) recorded.resize(recorded.size() - 2);  // the output path, "-"
    return recorded;
  };
  using Args = std::vector<std::string>;
  // The bitrate 190 reaches lame as 192. The track number and the title, with its blank and
  // umlaut, have to arrive as single arguments.
  const Args mp3 = argsOf("lame", {"-b", "190", "--tag", "title=Zwei Wörter", "--tag", "track=7"});
  EXPECT_EQ(Args(mp3.begin(), mp3.begin() + 3), (Args{"--ignore-tag-errors", "-b", "192"}));
  // The last twelve arguments are six pairs of option and value. Tags that were not given are
  // passed with an empty value, so the pairs are there whichever tags are set.
  EXPECT_EQ(Args(mp3.end() - 12, mp3.end()), (Args{"--tt", "Zwei Wörter", "--ta", "", "--tl", "",
                                                   "--tg", "", "--ty", "", "--tn", "7"}));
  const Args vbr = argsOf("lame", {"-q", "3"});
  EXPECT_EQ(vbr[2], "-V3");
  // For Ogg the quality is given in tenths of oggenc's scale: 55 becomes 5.5. The search wants the
  // option and its value next to each other, wherever in the list they stand.
  const Args ogg = argsOf("oggenc", {"-f", "ogg", "-q", "55"});
  const Args quality = {"-q", "5.5"};
  EXPECT_NE(std::search(ogg.begin(), ogg.end(), quality.begin(), quality.end()), ogg.end());
}

// The source carries four tags, one of them a ReplayGain value, and both formats have to report
// all four as kept.
TEST_F(CliTest, JsonRecordsSayWhichTagsEachOutputKeptAndDropped) {
  Tone("in/lied.flac", 0.3,
       {"-metadata", "artist=A", "-metadata", "title=T", "-metadata", "composer=K", "-metadata",
        "REPLAYGAIN_TRACK_GAIN=-6.50 dB"});
  // The expected text is the kept names, the dropped names and the number of pictures, parted by
  // bars. Nothing is dropped, so the join gives an empty text between the two blanks that print
  // puts around it.
  for (const auto& [format, expected] : std::vector<std::pair<std::string, std::string>>{
           {"wma", "ARTIST COMPOSER REPLAYGAIN_TRACK_GAIN TITLE |  | 0"},
           {"ogg", "ARTIST COMPOSER REPLAYGAIN_TRACK_GAIN TITLE |  | 0"}}) {
    SCOPED_TRACE(format);
    const RunResult r = Convert({"--json", "in/lied.flac", "-f", format, "-o", "out"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The snippet is the body of a loop over the events, with e as the parsed object, which is why
    // it is indented by four spaces.
    const RunResult parsed = ParseEvents(
        r.out,
        "    if e['event'] == 'done':\n"
        "        t = e['tags']\n"
        "        print(' '.join(t['kept']), '|', ' '.join(t['dropped']), '|', t['pictures'])\n");
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err << r.out;
    EXPECT_EQ(parsed.out, expected + "\n");
  }
}

// --replaygain album: each converted file's values, then the album's, which went into both
// outputs; for people the gains on the lines of the files and the album.
TEST_F(CliTest, JsonGivesEachFilesAndEachAlbumsReplayGain) {
  // The shared album and album artist tags make the two files one album.
  for (const char* name : {"in/eins.flac", "in/zwei.flac"})
    Tone(name, 1, {"-metadata", "album=Platte", "-metadata", "album_artist=Band"});
  const RunResult r = Convert({"--json", "--replaygain", "album", "in", "-f", "ogg", "-o", "out"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Loudness and gain have to add up to the target of -18: a loudness of -21.30 needs a gain of
  // 3.30, and -21.30 + 3.30 + 18 is 0. The tolerance of 0.011 leaves room for two values each
  // rounded to hundredths. The type check wants the gain as a JSON number with a fraction, not as
  // a string.
  const RunResult parsed = ParseEvents(
      r.out,
      "    if e['event'] == 'done':\n"
      "        g = e['replaygain']\n"
      "        print('done', type(g['track_gain']).__name__, 0 < g['track_peak'] < 1,\n"
      "              abs(g['loudness'] + g['track_gain'] + 18) < 0.011)\n"
      "    if e['event'] == 'album':\n"
      "        print('album', e['album'], e['album_artist'], e['tracks'], len(e['written']),\n"
      "              e['failed'], abs(e['loudness'] + e['album_gain'] + 18) < 0.011)\n");
  ASSERT_EQ(parsed.exitCode, 0) << parsed.err << r.out;
  // The order counts too: the album's record comes after those of both its files, since its gain
  // needs the loudness of both.
  EXPECT_EQ(parsed.out,
            "done float True True\ndone float True True\nalbum Platte Band 2 2 [] True\n");

  // The second run writes to a folder of its own, so the first run's outputs cannot affect it.
  const RunResult text =
      Convert({"--replaygain", "album", "in", "-f", "ogg", "-o", "text", "--keep-names"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  // Two lines for the files, one for the album and one for the end of the run.
  ASSERT_EQ(lines.size(), 4u) << text.out;
  EXPECT_TRUE(lines[0].ends_with(" dB).")) << lines[0];
  EXPECT_TRUE(lines[2].starts_with("Album \"Platte\" (2 Titel): ReplayGain ")) << lines[2];
}

// The names hold what could break a JSON line: a newline, quotes, a backslash and bytes that are
// not UTF-8. A source that is no audio adds a failure to the events.
TEST_F(CliTest, JsonLinesParseWhateverThePathsHold) {
  Tone("in/gut.wav");
  Tone("in/neue\nZeile \"q\" \\.wav");
  Tone("in/\xff\xfe kaputt.wav");
  ASSERT_TRUE(WriteFile(Path("in/schlecht.wav"), "kein Ton"));
  const RunResult r = Convert({"--json", "in", "-f", "wav", "--keep-names", "-o", "out"});
  EXPECT_EQ(r.exitCode, 1);
  // Every line one object; prints the events, and the summary's counts.
  const RunResult parsed = ParseEvents(
      r.out,
      "    if e['event'] == 'progress': continue\n"
      "    if e['event'] == 'summary':\n"
      "        print('summary', e['converted'], e['failed'], e['exit_status'])\n"
      "    else:\n"
      "        print(e['event'], e['source'].rsplit('/', 1)[-1].encode('unicode_escape'))\n");
  ASSERT_EQ(parsed.exitCode, 0) << parsed.err << r.out;
  // A multiset leaves the order among the files open but still notices a record that is missing or
  // comes twice.
  std::multiset<std::string> events;
  for (const std::string& line : Lines(parsed.out))
    events.insert(line);
  // The backslashes pile up: unicode_escape turns a newline into \n, printing the bytes object
  // doubles the backslash, and the C++ literal doubles it again. The single backslash in the name
  // thus becomes eight here. Each invalid byte, 0xff and 0xfe, comes out as one replacement
  // character U+FFFD.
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
  // The multiset ignores order, so the summary's place at the end needs a check of its own: three
  // converted, one failed, status 1.
  EXPECT_EQ(Lines(parsed.out).back(), "summary 3 1 1");
}

// LongOptionNames drives the check, so an option in that list has to appear in the help, the
// manual page and the completion script alike.
TEST_F(CliTest, HelpManualPageAndCompletionNameEveryOption) {
  const RunResult help = Convert({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, HelpText());
  EXPECT_NE(help.out.find("Beispiele:\n  sonvia-convert "), std::string::npos);
  // The width is counted in characters, not bytes. UTF-8 continuation bytes have the form 10xxxxxx
  // and are left out, so an umlaut of two bytes counts as one column.
  for (const std::string& line : Lines(help.out)) {
    std::size_t columns = 0;
    for (const char c : line)
      columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    EXPECT_LE(columns, 80u) << line;
  }
  const std::string manual = ReadText(SONVIA_SOURCE_DIR "/src/cli/sonvia-convert.1");
  const std::string completion =
      ReadText(SONVIA_SOURCE_DIR "/src/cli/sonvia-convert.bash-completion");
  for (const std::string& name : LongOptionNames()) {
    EXPECT_NE(help.out.find("--" + name), std::string::npos) << name;
    // The manual page writes its hyphens as \-, so keep-names is looked for as \-\-keep\-names.
    std::string roff = "\\-\\-";
    for (char c : name)
      roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find(roff), std::string::npos) << roff;
    EXPECT_NE(completion.find("--" + name), std::string::npos) << name;
  }
  // In words, not by the settings file's key names.
  for (const ControlRange& control : kControlRanges) {
    EXPECT_FALSE(Contains(help.out, std::string(control.key))) << control.key;
    EXPECT_FALSE(Contains(manual, std::string(control.key))) << control.key;
  }
  const RunResult version = Convert({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, VersionText());
}

// Under a file size limit (set in the child, as "ulimit -f" does) every format fails with the
// reason and leaves nothing, the source stays, and the status is 1: the program does not die of
// SIGXFSZ, though it inherits the default.
TEST_F(CliTest, AFileSizeLimitFailsEveryFormatWithItsReason) {
  // An ignored signal stays ignored across exec. If the tests were started with SIGXFSZ ignored,
  // the program would survive the limit without doing anything for it, and the test would prove
  // nothing.
  std::signal(SIGXFSZ, SIG_DFL);
  // Noise: a tone would fit the limit in most formats.
  ASSERT_TRUE(sonvia::test::Ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=10:a=0.5", "-ac", "2"},
                                   Path("tone.wav")));
  for (const char* format : {"mp3", "wav", "wma", "ogg", "aac", "mp2"}) {
    SCOPED_TRACE(format);
    // prlimit sets the limit on itself and then runs env, which runs the program, so the limit
    // passes down the chain while the test process stays without one.
    const RunResult r =
        RunProgram("/usr/bin/prlimit", {"--fsize=50000", "--", "/usr/bin/env", "-C", work_.path(),
                                        "PATH=" + SearchPath(), kProgram, "tone.wav", "-f", format,
                                        "--keep-names", "--delete-source", "-o", "out"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "Die Datei ist zu groß")) << r.err;
    EXPECT_TRUE(FilesUnder(Path("out")).empty());
    EXPECT_TRUE(fs::exists(Path("tone.wav")));
  }
}

// Loads the completion function into a real bash, sets by hand the variables that bash would set
// at a Tab key, and compares the offers. The files are chosen so that a prefix matches several
// names, or a folder and a file.
TEST_F(CliTest, BashCompletesNamesWithBlanksFoldersAndValues) {
  Tone("my song.wav");
  Tone("my other song.flac");
  MakeDir("Mein Ordner");
  ASSERT_TRUE(WriteFile(Path("Mein Lied.flac"), "x"));
  // Each line: the command line up to the cursor, then its words as bash splits them (a
  // blank ends a word unless quoted, "=" is a word of its own), each after a tab; prints what
  // would be offered.
  const std::string script =
      "source /usr/share/bash-completion/bash_completion || exit 3\n"
      "source '" SONVIA_SOURCE_DIR
      "/src/cli/sonvia-convert.bash-completion' || exit 3\n"
      "while IFS=$'\\t' read -r COMP_LINE words; do\n"
      "  IFS=$'\\t' read -r -a COMP_WORDS <<<\"$words\"\n"
      "  [[ $words == *$'\\t' ]] && COMP_WORDS+=('')\n"
      "  COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_POINT=${#COMP_LINE}; COMPREPLY=()\n"
      "  _sonvia_convert sonvia-convert \"${COMP_WORDS[COMP_CWORD]}\" "
      "\"${COMP_WORDS[COMP_CWORD-1]}\" 2>/dev/null\n"
      "  printf '%s|' \"${COMPREPLY[@]}\"; echo\n"
      "done\n";
  ASSERT_TRUE(WriteFile(Path("complete.sh"), script));
  // In each input the first tab ends the command line and the rest are its words. For "--format="
  // these are the program, --format and =, so the cursor's word has index 2 and the one before it
  // is --format. After -o only the folder is offered, although "Mein Lied.flac" begins the same
  // way.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sonvia-convert my\tsonvia-convert\tmy", "my other song.flac|my song.wav|"},
      {"sonvia-convert 'my s\tsonvia-convert\t'my s", "my song.wav|"},
      {"sonvia-convert -o Mein\tsonvia-convert\t-o\tMein", "Mein Ordner|"},
      {"sonvia-convert --output=Mein\tsonvia-convert\t--output\t=\tMein", "Mein Ordner|"},
      {"sonvia-convert --format=\tsonvia-convert\t--format\t=",
       "mp3|wav|wma|ogg|aac|mp2|flac|opus|alac|"},
      {"sonvia-convert -f o\tsonvia-convert\t-f\to", "ogg|opus|"},
      {"sonvia-convert --forma\tsonvia-convert\t--forma", "--format|"},
      {"sonvia-convert --nu\tsonvia-convert\t--nu", "--null|"},
      {"sonvia-convert --tag ti\tsonvia-convert\t--tag\tti", "title=|"},
  };
  // Both texts get one line per case, so line n of the script's output answers case n.
  std::string input, expected;
  for (const auto& [words, offered] : cases) {
    input += words + "\n";
    expected += offered + "\n";
  }
  ASSERT_TRUE(WriteFile(Path("words"), input));
  const RunResult r =
      RunProgram("/usr/bin/env", {"-C", work_.path(), "bash", Path("complete.sh")}, Path("words"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Sorted within each line: the order bash offers them in is its own.
  const auto sorted = [](const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    for (std::string& line : lines) {
      std::vector<std::string> items;
      std::size_t start = 0;
      for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
        items.push_back(line.substr(start, bar - start));
      std::sort(items.begin(), items.end());
      line.clear();
      for (const std::string& item : items)
        line += item + "|";
    }
    return lines;
  };
  EXPECT_EQ(sorted(r.out), sorted(expected));
}

// readelf lists the libraries the program itself names as needed. Finding libavformat shows that
// the list was really read; otherwise an empty output would pass the check for Qt.
TEST_F(CliTest, ProgramLinksNoQt) {
  const RunResult r = RunProgram("readelf", {"--dynamic", kProgram});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "libavformat")) << r.out;
  EXPECT_FALSE(Contains(r.out, "libQt")) << r.out;
}

}  // namespace
}  // namespace sonvia::cli::test
