#pragma once
// A parsed entity tree (a template or a scene file), ready to be instantiated any number of
// times. Its structure is resolved once, on the first instantiation, and kept with it.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace platform {

using Json = nlohmann::json;

struct PreparedTree;  // Instantiate.cpp

struct EntityTemplate {
  std::string path;   // as asked for, e.g. "Kelmont/Sources/Zombie"
  std::string file;   // file name for messages
  Json root;
  /// Component types, nested templates and local ids of `root`, resolved by the first
  /// instantiation; none until then or while the tree cannot be built.
  mutable std::shared_ptr<const PreparedTree> prepared;
};

}  // namespace platform
