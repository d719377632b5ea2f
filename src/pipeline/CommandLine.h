#pragma once

#include <string>
#include <vector>

namespace sonvia {

// One argument of an encoder command line: written bare or in double quotes.
struct CommandArg {
  std::string value;
  bool quoted = false;
};

// Encloses value in double quotes by the Windows convention: every '"' becomes '\"', and a run
// of backslashes standing before a '"' or before the closing quote is doubled.
std::string QuoteArgument(const std::string& value);

// The arguments in order, quoted ones through QuoteArgument, separated by single spaces.
std::string JoinCommandLine(const std::vector<CommandArg>& args);

// Splits a command line into arguments by the Windows rules: the exact inverse of QuoteArgument.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace sonvia
