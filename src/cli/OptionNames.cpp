/*
 * Resolves a long option in stages: the full name wins, then a beginning that fits one name, and
 * otherwise an error text is built. With no name begun, the error may carry the nearest name by
 * typing distance; with several, it lists them.
 */
#include "OptionNames.h"

#include <algorithm>
#include <numeric>

namespace sonvia::cli {
namespace {

// Letters to insert, delete, change or swap (two neighbours) to turn a into b.
std::size_t TypingDistance(std::string_view a, std::string_view b) {
  // d is a table stored row by row; at(i, j) holds the distance from the first i letters of a to
  // the first j of b. The first column and row are the cost of deleting or inserting everything.
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * width);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i)
    at(i, 0) = i;
  std::iota(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(width), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
      // Two swapped neighbours cost 1 instead of 2: "ofrmat" is one step from "format".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  }
  return at(a.size(), b.size());
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names read "--json, --mirror oder --quiet".
    if (i > 0) text += i + 1 == names.size() ? " oder " : ", ";
    text += "--" + names[i];
  }
  return text;
}

}  // namespace

LongOptionMatch MatchLongOption(std::string_view given, const std::vector<std::string>& names) {
  std::vector<std::string> begun;
  for (const std::string& name : names) {
    // A full name returns at once, even if longer names begin with it too.
    if (name == given) return {name, {}};
    // Every name starts with an empty text, so without this check a bare "--" would count as
    // ambiguous.
    if (!given.empty() && name.starts_with(given)) begun.push_back(name);
  }
  if (begun.size() == 1) return {begun.front(), {}};
  const std::string shown = "--" + std::string(given);
  if (begun.empty()) return {{}, UnknownOptionText(shown, NearestOptionName(given, names))};
  // Sorted so that the message does not depend on the order of names.
  std::sort(begun.begin(), begun.end());
  return {{}, "Mehrdeutige Option: " + shown + " (" + Listed(begun) + ")"};
}

std::string NearestOptionName(std::string_view given, const std::vector<std::string>& names) {
  // About one typing error in three letters, at least one and at most three.
  const std::size_t allowed = std::clamp<std::size_t>(given.size() / 3, 1, 3);
  std::string best;
  // Starting one above the limit lets the strict comparison below enforce it; among equally near
  // names the first stays. "formt" has 5 letters, so 1 error is allowed, and "format" is 1 away.
  std::size_t bestDistance = allowed + 1;
  for (const std::string& name : names) {
    const std::size_t distance = TypingDistance(given, name);
    if (distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  }
  return best;
}

std::string UnknownOptionText(std::string_view shown, std::string_view nearest) {
  std::string text = "Unbekannte Option: " + std::string(shown);
  if (!nearest.empty()) text += " (meinten Sie --" + std::string(nearest) + "?)";
  return text;
}

}  // namespace sonvia::cli
