/*
 * Feeds WAV data to one encoder program and collects the result. Encode puts the output arguments
 * after the options and calls Run, which stores the WAV through Input and passes that file to
 * RunProgram as standard input. SetUp ends a test at once when the temporary folder or the program
 * is missing.
 */
#include "EncoderProgramTest.h"

#include <filesystem>

#include "WavBuilder.h"

namespace sonvia::test {

void EncoderProgramTest::SetUp() {
  ASSERT_FALSE(dir_.path().empty());
  ASSERT_TRUE(std::filesystem::exists(program_)) << program_;
}

// The counter gives each call its own file, so a test can run the program several times without
// overwriting an earlier input.
std::string EncoderProgramTest::Input(const Bytes& wav) {
  const std::string path = dir_.File("in" + std::to_string(++inputs_) + ".wav");
  EXPECT_TRUE(WriteFile(path, wav));
  return path;
}

RunResult EncoderProgramTest::Run(const std::vector<std::string>& args, const Bytes& wav) {
  return RunProgram(program_, args, Input(wav));
}

RunResult EncoderProgramTest::Encode(const Bytes& wav, std::vector<std::string> options,
                                     const std::string& out) {
  const std::vector<std::string> tail = outputArguments_(out);
  options.insert(options.end(), tail.begin(), tail.end());
  return Run(options, wav);
}

std::vector<std::string> EncoderProgramTest::InTempDir(std::vector<std::string> args) const {
  for (std::string& a : args) {
    // Only a leading "@" is replaced: "@/a.mp3" becomes the folder's path followed by "/a.mp3".
    if (a.rfind("@", 0) == 0) a = dir_.path() + a.substr(1);
  }
  return args;
}

void PrintTo(const FailCase& c, std::ostream* os) {
  *os << c.name;
}

Bytes FailInput(const FailCase& c) {
  return c.garbageInput ? Bytes(5000, 'x') : MakeWav({2, 44100, 16, 0.5}, true);
}

std::vector<std::string> StartedArguments(const std::vector<CommandArg>& argv,
                                          const std::string& program) {
  std::vector<std::string> args = SplitCommandLine(JoinCommandLine(argv));
  EXPECT_FALSE(args.empty());
  if (args.empty()) return args;
  EXPECT_EQ(args.front(), program);
  args.erase(args.begin());
  return args;
}

}  // namespace sonvia::test
