#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonvia::cli {

// A long option as given on a command line, matched against a program's option names: the
// name in full, or a beginning that only one name has.
struct LongOptionMatch {
  std::string name;   // the option meant; empty when there is none
  std::string error;  // then: what is wrong, worded alike for every program of Sonvia
};

// given: the option without its "--" and without "=VALUE".
[[nodiscard]] LongOptionMatch MatchLongOption(std::string_view given,
                                              const std::vector<std::string>& names);

// The name nearest to given by typing errors (a letter missing, added, changed or two swapped),
// when it is near enough to be meant; empty otherwise.
[[nodiscard]] std::string NearestOptionName(std::string_view given,
                                            const std::vector<std::string>& names);

// "Unbekannte Option: --formt (meinten Sie --format?)"; shown is the option as given,
// nearest the name to suggest without its "--" (empty: no suggestion).
[[nodiscard]] std::string UnknownOptionText(std::string_view shown, std::string_view nearest);

}  // namespace sonvia::cli
