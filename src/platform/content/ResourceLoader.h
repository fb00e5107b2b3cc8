#pragma once
// Loads what content/ holds: text resources, entity templates and scene files, by path
// without extension. Nothing outside the content root can be named.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/World.h"

namespace platform {

struct EntityTemplate;  // EntityTemplate.h

/// An asynchronous template load: done on a later frame; `asset` is none when it failed.
struct TemplateRequest {
  bool isDone = false;
  std::shared_ptr<const EntityTemplate> asset;
  std::function<void(const TemplateRequest&)> onCompleted;
};

class ResourceLoader {
 public:
  explicit ResourceLoader(std::filesystem::path root);
  /// The world's loader (a service): asynchronous loads complete at the start of a later frame.
  explicit ResourceLoader(World& world, std::filesystem::path root = {});
  ~ResourceLoader();
  ResourceLoader(const ResourceLoader&) = delete;
  ResourceLoader& operator=(const ResourceLoader&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  /// `name` + `extension` inside the root, or none (with an error) when the name would leave it.
  std::optional<std::filesystem::path> Resolve(std::string_view name, std::string_view extension) const;

  /// "Kelmont/Configuration/attractions" reads Kelmont/Configuration/attractions.json.
  std::optional<std::string> LoadText(std::string_view name) const;
  /// "Kelmont/Sources/Zombie" reads Kelmont/Sources/Zombie.entity.json; cached until released.
  std::shared_ptr<const EntityTemplate> LoadTemplate(std::string_view name);
  std::shared_ptr<TemplateRequest> LoadTemplateAsync(std::string_view name,
                                                     std::function<void(const TemplateRequest&)> onCompleted = {});
  /// A scene file: scenes/<name>.scene.json.
  std::shared_ptr<const EntityTemplate> LoadScene(std::string_view name);
  /// Drops cached templates that nobody holds any more.
  void ReleaseUnused();
  /// Completes the asynchronous loads asked for before `frame` (the frame loop calls it).
  void CompleteRequests(int64_t frame);

 private:
  std::shared_ptr<const EntityTemplate> LoadTree(std::string_view name, std::string_view extension);
  std::optional<std::string> ReadFile(const std::filesystem::path& file, std::string_view name) const;

  std::filesystem::path root_;
  std::map<std::string, std::shared_ptr<const EntityTemplate>, std::less<>> cache_;
  struct Pending {
    std::string name;
    int64_t askedInFrame;
    std::shared_ptr<TemplateRequest> request;
  };
  std::vector<Pending> pending_;
  int64_t frame_ = 0;
  World* world_ = nullptr;  // set for the world's loader
  HookHandle frameStart_;
};

}  // namespace platform
