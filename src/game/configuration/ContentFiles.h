#pragma once
// Resource loads for which "not there" is an ordinary answer: none, without the loader's
// not-found error. Names that leave the content root and malformed files are still reported.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/content/ResourceLoader.h"

namespace Kelmont::Configuration {

/// A text resource that may be absent: `present` says a file of that name exists; `text` is
/// its contents, or none when it exists but could not be read (after one error line).
struct TextIfPresent {
  bool present = false;
  std::optional<std::string> text;
};
TextIfPresent LoadTextIfPresent(platform::ResourceLoader& loader, std::string_view name);
std::shared_ptr<const platform::EntityTemplate> LoadTemplateIfPresent(platform::ResourceLoader& loader,
                                                                      std::string_view name);

}  // namespace Kelmont::Configuration
