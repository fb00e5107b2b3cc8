#include "platform/content/Json.h"

#include "platform/core/Entity.h"
#include "platform/core/Log.h"

namespace platform {

std::optional<Json> ParseJson(std::string_view text, std::string_view label, std::string* problem) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // Turn the byte offset into line and column, which is what a person looks for.
    // The parser counts from 1 and reports a cut-off text one past its end.
    size_t byte = std::min<size_t>(e.byte, text.size() + 1);
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < byte; ++i) {
      if (text[i] == '\n') { ++line; column = 1; } else ++column;
    }
    std::string what = e.what();
    auto pos = what.find("parse error");
    std::string message = fmt::format("{}:{}:{}: malformed JSON ({})", label, line, column,
                                      pos == std::string::npos ? what : what.substr(pos));
    if (problem) *problem = message;
    else Log::Error("{}", message);
    return std::nullopt;
  }
}

std::string ReadContext::Where() const {
  std::string w = label + ": /";
  for (size_t i = 0; i < path.size(); ++i) w += (i ? "/" : "") + path[i];
  return w;
}

void ReadContext::Fail(std::string_view problem) {
  if (failed) return;  // the first problem is the one worth reading
  failed = true;
  Log::Error("{}: {}", Where(), problem);
}

void ResolveFixupLater(ReadContext& ctx, const Json& j, std::function<bool(Object*, Entity*)> assign) {
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
    return ctx.Fail("expected a reference {\"ref\": \"id\"}");
  ctx.fixups.push_back({j["ref"].get<std::string>(), ctx.Where(), std::move(assign)});
}

}  // namespace platform
