#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "Files.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace sonvia::test {

// Runs one encoder program on WAV files written into a temporary folder.
class EncoderProgramTest : public ::testing::Test {
 protected:
  // The arguments that name the output file and standard input as the input, after the options.
  using OutputArguments = std::vector<std::string> (*)(const std::string& out);

  EncoderProgramTest(std::string program, OutputArguments outputArguments)
      : program_(std::move(program)), outputArguments_(outputArguments) {}

  void SetUp() override;

  // Writes the WAV to a file that is then the program's standard input.
  std::string Input(const Bytes& wav);
  // Runs the program with args and the WAV as its standard input.
  RunResult Run(const std::vector<std::string>& args, const Bytes& wav);
  // Encodes the WAV from standard input into out with the options.
  RunResult Encode(const Bytes& wav, std::vector<std::string> options, const std::string& out);
  // args with a leading "@" standing for the temporary folder.
  std::vector<std::string> InTempDir(std::vector<std::string> args) const;

  const std::string program_;
  TempDir dir_;

 private:
  OutputArguments outputArguments_;
  int inputs_ = 0;
};

// A run the program must refuse.
struct FailCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the temporary folder
  bool garbageInput;
};

void PrintTo(const FailCase& c, std::ostream* os);

// What a fail case feeds the program: garbage, or a short valid WAV.
Bytes FailInput(const FailCase& c);

// The arguments a program gets from Sonvia's argument list: joined into one command line and split
// as the process starter splits it. The program name, expected to be program, is dropped.
std::vector<std::string> StartedArguments(const std::vector<CommandArg>& argv,
                                          const std::string& program);

}  // namespace sonvia::test
