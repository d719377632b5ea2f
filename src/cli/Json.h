#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sonvia::cli {

// text as a JSON string, quotes included: quotes, backslashes and control characters escaped,
// every byte that is not part of valid UTF-8 replaced by U+FFFD, so the result is always valid.
std::string JsonString(std::string_view text);

// One JSON object, written field by field into a single line.
class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view text);
  JsonObject& Add(std::string_view key, const char* text) {
    return Add(key, std::string_view(text));
  }
  JsonObject& Add(std::string_view key, std::int64_t number);
  JsonObject& Add(std::string_view key, int number) { return Add(key, std::int64_t{number}); }
  JsonObject& Add(std::string_view key, double number);
  JsonObject& Add(std::string_view key, bool flag);
  // value: JSON text already (an array or object).
  JsonObject& AddRaw(std::string_view key, std::string_view value);
  // The object's text, without a line break.
  std::string Text() const { return text_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string text_ = "{";
};

}  // namespace sonvia::cli
