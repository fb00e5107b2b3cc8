#pragma once
#include <string_view>

namespace Kelmont::Extensions {

namespace Detail {
/// Length of the white-space character that starts `text` (UTF-8), or 0 when it starts with
/// anything else. White space is Unicode's White_Space set: the ASCII six, U+0085, U+00A0,
/// U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
constexpr size_t WhiteSpaceLength(std::string_view text) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = at(0);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && text.size() >= 2) return at(1) == 0x85 || at(1) == 0xA0 ? 2 : 0;
  if (text.size() < 3) return 0;
  const unsigned char b = at(1), d = at(2);
  switch (c) {
    case 0xE1: return b == 0x9A && d == 0x80 ? 3 : 0;  // U+1680
    case 0xE2:
      if (b == 0x80) return (d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF ? 3 : 0;
      return b == 0x81 && d == 0x9F ? 3 : 0;  // U+205F
    case 0xE3: return b == 0x80 && d == 0x80 ? 3 : 0;  // U+3000
    default: return 0;
  }
}
}  // namespace Detail

/// True for an empty text or one made only of white space; content treats such names as none.
constexpr bool IsNullOrWhiteSpace(std::string_view text) {
  while (!text.empty()) {
    const size_t n = Detail::WhiteSpaceLength(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

}  // namespace Kelmont::Extensions
