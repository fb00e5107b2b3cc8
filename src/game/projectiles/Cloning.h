#pragma once
// Copy helpers for values whose class provides its own Clone(). They add no copying of their
// own: how deep a copy goes is the class's decision.
#include <memory>
#include <optional>
#include <ranges>
#include <type_traits>

namespace Kelmont::Extensions {

/// A class that copies itself: Clone() gives a shared pointer to the copy (of its own class or
/// of a base of it).
template <class T>
concept SelfCloning = requires(const T& value) {
  { value.Clone() };
  requires requires(decltype(value.Clone()) copy) { copy.get(); };
};

class Cloning {
 public:
  /// None for none; otherwise the value's own copy as the value's class (none if the copy
  /// is of some other class).
  template <SelfCloning T>
  static std::shared_ptr<T> Clone(const std::shared_ptr<T>& value) {
    if (!value) return nullptr;
    auto copy = value->Clone();
    using Copy = typename decltype(copy)::element_type;
    if constexpr (std::is_convertible_v<Copy*, T*>) return std::shared_ptr<T>(std::move(copy));
    else if constexpr (std::is_polymorphic_v<Copy>) return std::dynamic_pointer_cast<T>(std::shared_ptr<Copy>(std::move(copy)));
    else return std::static_pointer_cast<T>(std::shared_ptr<Copy>(std::move(copy)));
  }

  /// None for none; otherwise a lazy sequence giving each element's copy, in order, as
  /// Clone(element) above. Nothing is copied until the sequence is walked.
  template <std::ranges::range R>
    requires SelfCloning<typename std::ranges::range_value_t<R>::element_type>
  static auto Clone(R* sequence) {
    using Element = typename std::ranges::range_value_t<R>::element_type;
    auto copies = [](R& s) {
      return std::views::all(s) | std::views::transform([](const std::shared_ptr<Element>& e) { return Clone(e); });
    };
    using View = decltype(copies(*sequence));
    if (!sequence) return std::optional<View>{};
    return std::optional<View>{copies(*sequence)};
  }
};

}  // namespace Kelmont::Extensions
