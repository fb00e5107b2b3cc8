#pragma once
#include <algorithm>
#include <string_view>

namespace Kelmont::Extensions {

/// True for an empty text or one made only of white space; content treats such names as none.
inline bool IsNullOrWhiteSpace(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  });
}

}  // namespace Kelmont::Extensions
