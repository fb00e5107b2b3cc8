/*
 * Turns content names into files under one root and into parsed entity trees. A name passes
 * through Resolve, ReadFile and ParseJson, and a good result is kept in a cache shared by
 * templates and scenes. Failures come back as none or null and are not cached, so the next call
 * tries the disk again. Asynchronous requests wait in a queue that CompleteRequests serves through
 * the same LoadTemplate path.
 */
#include "platform/content/ResourceLoader.h"

#include <fstream>
#include <sstream>

#include "platform/content/EntityTemplate.h"
#include "platform/content/JsonRead.h"
#include "platform/core/Log.h"

namespace platform {

ResourceLoader::ResourceLoader(std::filesystem::path root) : root_(std::move(root)) {}

// The hook captures `this`, so the loader must stay at one address until the destructor removes
// the hook.
ResourceLoader::ResourceLoader(World& world, std::filesystem::path root) : root_(std::move(root)), world_(&world) {
  frameStart_ = world.AddHook(LoopHook::FrameStart, [this] { CompleteRequests(world_->GetTime().frameCount); });
}

ResourceLoader::~ResourceLoader() {
  if (world_) world_->RemoveHook(frameStart_);
}

std::optional<std::filesystem::path> ResourceLoader::Resolve(std::string_view name, std::string_view extension) const {
  std::filesystem::path rel{std::string(name)};
  // A Windows name such as C:x is not absolute yet carries a root name, hence the separate tests.
  bool escapes = name.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory() ||
                 name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos;
  // Compares whole path parts: "a..b" passes, while "a/../b" is refused even though it would stay
  // inside.
  for (auto& part : rel)
    if (part == "..") escapes = true;
  if (!escapes && !root_.empty()) {
    // Symbolic links inside the root must not lead out of it either.
    std::error_code ec;
    auto base = std::filesystem::weakly_canonical(root_, ec);
    auto full = std::filesystem::weakly_canonical(root_ / (std::string(name) + std::string(extension)), ec);
    // Matching part by part keeps a sibling such as /data/content2 from counting as inside
    // /data/content.
    auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    if (b != base.end()) escapes = true;
  }
  if (escapes) {
    Log::Error("content: \"{}\" is not a name inside the content root; refused", name);
    return std::nullopt;
  }
  return root_ / (std::string(name) + std::string(extension));
}

std::optional<std::string> ResourceLoader::ReadFile(const std::filesystem::path& file, std::string_view name) const {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Error("content: {}: not found (resource \"{}\")", file.string(), name);
    return std::nullopt;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::optional<std::string> ResourceLoader::LoadText(std::string_view name) const {
  auto file = Resolve(name, ".json");
  if (!file) return std::nullopt;
  return ReadFile(*file, name);
}

std::shared_ptr<const EntityTemplate> ResourceLoader::LoadTree(std::string_view name, std::string_view extension) {
  // The extension belongs to the key, so a template and a scene of the same name get separate
  // entries.
  std::string key = std::string(name) + std::string(extension);
  // A hit skips the disk, so an edited file is not seen until its entry has been released.
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  auto file = Resolve(name, extension);
  if (!file) return nullptr;
  auto text = ReadFile(*file, name);
  if (!text) return nullptr;
  auto doc = ParseJson(*text, file->string());
  if (!doc) return nullptr;
  if (!doc->is_object()) {
    Log::Error("{}: /: expected an object", file->string());
    return nullptr;
  }
  auto tree = std::make_shared<EntityTemplate>(EntityTemplate{std::string(name), file->string(), std::move(*doc)});
  cache_[key] = tree;
  return tree;
}

std::shared_ptr<const EntityTemplate> ResourceLoader::LoadTemplate(std::string_view name) {
  return LoadTree(name, ".entity.json");
}

std::shared_ptr<const EntityTemplate> ResourceLoader::LoadScene(std::string_view name) {
  return LoadTree(std::string("scenes/") + std::string(name), ".scene.json");
}

std::shared_ptr<TemplateRequest> ResourceLoader::LoadTemplateAsync(std::string_view name,
                                                                   std::function<void(const TemplateRequest&)> onCompleted) {
  auto request = std::make_shared<TemplateRequest>();
  request->onCompleted = std::move(onCompleted);
  pending_.push_back({std::string(name), frame_, request});
  return request;
}

// The frame is stored even when nothing waits, because LoadTemplateAsync stamps new requests with
// it. One asked for in frame 7 is completed in frame 8.
void ResourceLoader::CompleteRequests(int64_t frame) {
  frame_ = frame;
  if (pending_.empty()) return;
  std::vector<Pending> due;
  // Due requests leave the queue before a callback runs, since a callback may call
  // LoadTemplateAsync and grow `pending_`. Such a new request carries the current frame and so
  // waits for the next one.
  std::erase_if(pending_, [&](Pending& p) {
    if (p.askedInFrame >= frame) return false;
    due.push_back(std::move(p));
    return true;
  });
  for (auto& p : due) {
    p.request->asset = LoadTemplate(p.name);
    // Set before the callback, and also after a failed load, where `asset` is null.
    p.request->isDone = true;
    if (p.request->onCompleted) p.request->onCompleted(*p.request);
  }
}

void ResourceLoader::ReleaseUnused() {
  // A count of one is the cache's own reference.
  std::erase_if(cache_, [](auto& entry) { return entry.second.use_count() == 1; });
}

}  // namespace platform
