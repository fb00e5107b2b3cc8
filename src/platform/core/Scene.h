#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Entity.h"

namespace platform {

class World;

/// A loaded scene: a named set of root entities. Owned by the world.
class Scene {
 public:
  const std::string& Name() const { return name_; }
  /// Index in the build list, -1 for scenes made in code and the persistent set.
  int BuildIndex() const { return buildIndex_; }
  bool IsLoaded() const { return loaded_; }
  size_t RootCount() const { return roots_.size(); }
  Entity* Root(size_t i) const { return roots_[i].get(); }
  Entity* FindRoot(std::string_view name) const;
  World& GetWorld() const { return *world_; }

 private:
  friend class World;
  friend class Entity;
  Scene(World& world, std::string name, int buildIndex) : world_(&world), name_(std::move(name)), buildIndex_(buildIndex) {}

  World* world_;
  std::string name_;
  int buildIndex_;
  bool loaded_ = false;  // roots are active in the hierarchy only once the scene is loaded
  std::vector<std::unique_ptr<Entity>> roots_;
};

}  // namespace platform
