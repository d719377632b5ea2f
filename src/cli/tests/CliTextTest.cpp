// Texts for people and for programs: JSON strings, progress lines.
#include <gtest/gtest.h>

#include "Json.h"
#include "ProgressText.h"

namespace sonvia::cli {
namespace {

TEST(CliTextTest, JsonStringsEscapeAndReplaceWhatJsonCannotHold) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "\"plain\""},
      {"a\"b\\c/", "\"a\\\"b\\\\c/\""},
      {"\n\r\t\b\x01\x1f\x7f", "\"\\n\\r\\t\\u0008\\u0001\\u001f\x7f\""},
      {"Ä € 𝄞", "\"Ä € 𝄞\""},
      {"a\xffz", "\"a\\ufffdz\""},                               // not UTF-8 at all
      {"\xc3", "\"\\ufffd\""},                                   // cut short at the end
      {"\xc3(", "\"\\ufffd(\""},                                 // a lead without its follower
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                        // overlong "/"
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // a surrogate
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // past U+10FFFF
      {std::string("a\0b", 3), "\"a\\u0000b\""},
  };
  for (const auto& [text, json] : cases)
    EXPECT_EQ(JsonString(text), json);
}

TEST(CliTextTest, JsonObjectsAreOneLine) {
  EXPECT_EQ(JsonObject().Add("event", "done").Add("index", 3).Add("ok", true).Add("s", 1.5).Text(),
            R"({"event":"done","index":3,"ok":true,"s":1.500})");
  // Dividing by zero gives infinity, which JSON numbers cannot express, hence null; AddRaw's text
  // goes in unquoted.
  EXPECT_EQ(JsonObject().AddRaw("running", "[]").Add("x", 1.0 / 0.0).Text(),
            R"({"running":[],"x":null})");
}

TEST(CliTextTest, ProgressLines) {
  ProgressSnapshot s;
  s.overallPercent = 37;
  s.ended = 5;
  s.found = 15;
  s.speed = 63.25;
  // While allFound is unset, the total carries a plus sign and no remaining time appears.
  EXPECT_EQ(OverallLine(s), "Gesamt: 37% | 5 von 15+ Dateien | 63,2× Echtzeit");
  s.allFound = true;
  s.secondsLeft = 3725.4;
  // 3725.4 s is 3600 + 2 * 60 + 5, with the fraction dropped.
  EXPECT_EQ(OverallLine(s), "Gesamt: 37% | 5 von 15 Dateien | 63,2× Echtzeit | noch 1:02:05");
  EXPECT_EQ(DurationText(42), "0:42");
  // The folder is left out, and newline and escape each become "?", keeping the entry on one line.
  EXPECT_EQ(RunningLine({1, "/m/a\nb\x1b[2J.flac", 7}), "  7% a?b?[2J.flac");
  EXPECT_EQ(FitColumns("Größe", 5), "Größe");
  // Width counts characters, not UTF-8 bytes: six exceed five, so four remain beside the ellipsis.
  EXPECT_EQ(FitColumns("Größer", 5), "Größ…");
}

}  // namespace
}  // namespace sonvia::cli
