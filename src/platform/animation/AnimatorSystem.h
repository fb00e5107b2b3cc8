#pragma once
// The world's animators and controller assets (world.Service<AnimatorSystem>()).
//
// - Active animators are kept in a list in the order they were activated, each storing its
//   place; a deactivated one leaves a hole that is closed, order kept, at the next step. One
//   activated during a step starts with the next one.
// - Each frame's animation hook advances every listed animator by the frame's game delta x its
//   speed, in list order, so a headless run repeats exactly. Nothing runs at time scale 0.
// - Controller assets are read once per name and kept for the world's lifetime (state
//   behaviours and clip events point into them); a name that failed is remembered as failed,
//   so its error is logged once.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/core/World.h"

namespace platform {

class Animator;

class AnimatorSystem {
 public:
  explicit AnimatorSystem(World& world);
  ~AnimatorSystem();
  AnimatorSystem(const AnimatorSystem&) = delete;
  AnimatorSystem& operator=(const AnimatorSystem&) = delete;

  /// The asset `<name>.controller.json` through the world's content loader; none when it is
  /// missing or wrong (one error line, the first time).
  std::shared_ptr<const AnimatorController> Load(std::string_view name);
  /// Makes `name` stand for `controller` (tests, assets made in code); none marks it failed.
  void Provide(std::string name, std::shared_ptr<const AnimatorController> controller);

  size_t ActiveCount() const { return active_.size() - holes_; }

 private:
  friend class Animator;
  void Add(Animator& a);
  void Remove(Animator& a);
  void Step();
  void Compact();

  World& world_;
  HookHandle hook_;
  std::vector<Animator*> active_;
  size_t holes_ = 0;
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> assets_;
};

}  // namespace platform
