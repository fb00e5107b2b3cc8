#pragma once
// Lists and texts as data files hold them: a text or a list may be null, and so may any list
// entry. The after-read steps drop the gaps; readers see what remains through Entries().
#include <optional>
#include <ranges>
#include <string>
#include <vector>

namespace Kelmont::Configuration {

template <class T>
using ReadList = std::optional<std::vector<std::optional<T>>>;

/// Makes a null list empty and removes null entries and those `keep` rejects, in order.
template <class T, class Keep>
void CleanList(ReadList<T>& list, Keep keep) {
  if (!list) list.emplace();
  std::erase_if(*list, [&](const std::optional<T>& entry) { return !entry || !keep(*entry); });
}

/// A text field of a data file; null there reads as none, like a missing key.
using ReadText = std::optional<std::string>;

/// The text of a field, empty for none.
inline const std::string& TextOf(const ReadText& text) {
  static const std::string none;
  return text ? *text : none;
}

/// The entries of a cleaned list, as references.
template <class T>
auto Entries(const ReadList<T>& list) {
  static const std::vector<std::optional<T>> none;
  return std::views::all(list ? *list : none) |
         std::views::transform([](const std::optional<T>& e) -> const T& { return *e; });
}
template <class T>
auto Entries(ReadList<T>& list) {
  if (!list) list.emplace();
  return std::views::all(*list) | std::views::transform([](std::optional<T>& e) -> T& { return *e; });
}

}  // namespace Kelmont::Configuration
