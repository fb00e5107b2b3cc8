#pragma once
// Lists as data files hold them: the list itself may be null, and so may any entry. The
// after-read steps drop the gaps, and readers see the remaining entries through Entries().
#include <optional>
#include <ranges>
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
