/*
 * Runs a table of strings through IsNullOrWhiteSpace and compares the answer with the expected
 * one. The rows pin the exact set of blank code points, near misses beside that set, and byte
 * sequences that are not valid UTF-8, which count as not blank.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "game/extensions/StringExtensions.h"

using Kelmont::Extensions::IsNullOrWhiteSpace;

namespace {

struct BlankCase {
  // A view made with the sv suffix carries its length, so the "\0" row is one character long;
  // built from a plain C string it would be empty and count as blank.
  std::string_view text;
  bool blank;
  const char* what;
};

TEST(IsNullOrWhiteSpace, SeesEveryUnicodeWhiteSpaceAndNothingElse) {
  using namespace std::string_view_literals;
  const BlankCase cases[] = {
      {""sv, true, "empty"},
      {" \t\n\v\f\r"sv, true, "the ASCII six"},
      {"\u0085"sv, true, "next line"},
      {"\u00a0"sv, true, "no-break space"},
      {"\u1680"sv, true, "ogham space mark"},
      {"\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a"sv, true, "the U+2000 run to U+200A"},
      {"\u2028\u2029"sv, true, "line and paragraph separators"},
      {"\u202f"sv, true, "narrow no-break space"},
      {"\u205f"sv, true, "medium mathematical space"},
      {"\u3000"sv, true, "ideographic space"},
      {" \u00a0\t\u3000 "sv, true, "ASCII and Unicode mixed"},
      {"a"sv, false, "a letter"},
      {"\u00a0x\u00a0"sv, false, "a letter between no-break spaces"},
      {"\u200b"sv, false, "zero width space is not white space"},
      {"\u2060"sv, false, "word joiner"},
      {"\ufeff"sv, false, "byte order mark"},
      {"\u180e"sv, false, "Mongolian vowel separator (no longer white space)"},
      {"\x1c\x1d\x1e\x1f"sv, false, "ASCII separators are not white space"},
      {"\u00c2"sv, false, "a letter sharing the no-break space's lead byte"},
      {"\u2030"sv, false, "per mille, next to the separators"},
      {"\xc2"sv, false, "a lead byte cut off"},
      {"\xe2\x80"sv, false, "a three-byte space cut off"},
      {"\xe2\x80\x20"sv, false, "a lead pair followed by an ASCII space, not a continuation"},
      {"\xa0"sv, false, "a lone continuation byte"},
      {"\0"sv, false, "a NUL"},
  };
  // EXPECT lets the loop go on after a failing row, and the row's text names it in the output.
  for (const BlankCase& c : cases) EXPECT_EQ(IsNullOrWhiteSpace(c.text), c.blank) << c.what;
}

}  // namespace
