#include "platform/content/JsonRead.h"

#include "platform/core/Log.h"

namespace platform {
namespace {

/// Listens to a parse only for where it fails: the document parse throws some errors (a
/// number too large for a double) without a position, and a person looks for line and column.
struct FailurePosition : nlohmann::json_sax<Json> {
  size_t byte = 0;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception&) override {
    // `position` is the token's last byte; its first is where a person looks.
    byte = position >= token.size() ? position + 1 - token.size() : position;
    return false;
  }
};

}  // namespace

std::optional<Json> ParseJson(std::string_view text, std::string_view label, std::string* problem) {
  size_t byte = 0;
  std::string what;
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    byte = e.byte;
    what = e.what();
  } catch (const Json::exception& e) {
    FailurePosition listener;
    Json::sax_parse(text.begin(), text.end(), &listener);
    byte = listener.byte;
    what = e.what();
  }
  // Turn the byte offset into line and column. The parser counts from 1 and reports a
  // cut-off text one past its end.
  byte = std::min<size_t>(byte, text.size() + 1);
  size_t line = 1, column = 1;
  for (size_t i = 0; i + 1 < byte; ++i) {
    if (text[i] == '\n') { ++line; column = 1; } else ++column;
  }
  // Drop the library's "[json.exception.kind.id] " prefix.
  if (auto close = what.find("] "); what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
    what = what.substr(close + 2);
  std::string message = fmt::format("{}:{}:{}: malformed JSON ({})", label, line, column, what);
  if (problem) *problem = message;
  else Log::Error("{}", message);
  return std::nullopt;
}

std::string ReadContext::Where() const {
  // A path into something nested too deeply would fill a screen: its middle is left out.
  constexpr size_t kShown = 6;
  std::string w = fmt::format("{}: /", label);
  for (size_t i = 0; i < path.size(); ++i) {
    if (path.size() > 2 * kShown && i == kShown) {
      w += "/...";
      i = path.size() - kShown - 1;
      continue;
    }
    if (i) w += '/';
    if (path[i].key.empty()) w += std::to_string(path[i].index);
    else w += path[i].key;
  }
  return w;
}

void ReadContext::Fail(std::string_view problem) {
  if (failed) return;  // the first problem is the one worth reading
  failed = true;
  Log::Error("{}: {}", Where(), problem);
}

bool ReadContext::Enter() {
  if (++depth <= kMaxNestingDepth) return true;
  --depth;
  Fail(fmt::format("nested more than {} deep", kMaxNestingDepth));
  return false;
}

}  // namespace platform
