// Animation controllers (<name>.controller.json): the reader, then an animator playing what
// it read on a body with every animated child, its parameters driven through the run.
#include "FuzzSupport.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/AnimatorSystem.h"
#include "platform/core/Entity.h"

using namespace platform;

namespace {
/// The child at `path` ("Body/ArmL") below `root`, made where missing.
void MakePath(World& world, Entity& root, const std::string& path) {
  // Goes down one name at a time, reusing a child that exists, so paths with a common start share
  // entities. "Body/ArmL" is cut at 4, then at its length of 9; begin becomes 10 and the loop
  // ends. Empty parts, as after a trailing slash, are skipped.
  Entity* at = &root;
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(begin, end - begin);
    if (!part.empty()) {
      Entity* child = at->FindChild(part);
      at = child ? child : world.CreateEntity(part, at);
    }
    begin = end + 1;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (fuzz::Quiet(), RegisterPlatformComponents(), Kelmont::RegisterGameComponents(),
                      Monetization::RegisterMonetizationComponents(), true);
  (void)once;
  auto controller = AnimatorController::Parse(fuzz::Text(data, size), "Fuzz", "Fuzz.controller.json");
  if (!controller) return 0;
  // Declared before the world and so destroyed after it: the closing reset runs once the world is
  // gone.
  fuzz::FreshStatics statics;
  World world;
  world.CreateScene("Fuzz");
  world.Service<AnimatorSystem>().Provide("Fuzz", controller);
  Entity* unit = world.CreateEntity("Unit");
  // The children are made before the animator is given its controller, so each bone path already
  // has an entity.
  for (const std::string& path : controller->bonePaths) MakePath(world, *unit, path);
  Animator* animator = unit->AddComponent<Animator>();
  animator->SetController("Fuzz");
  if (!animator->HasController()) fuzz::Broken("a controller that read does not bind");
  const auto parameters = animator->Parameters();
  for (int frame = 0; frame < 40; ++frame) {
    for (size_t i = 0; i < parameters.size(); ++i) {
      const AnimatorParameter& p = parameters[i];
      // The phase moves on every four frames, shifted by the parameter's index: at frame 9
      // parameter 3 has (2 + 3) % 4 = 1, so a float gets -0.5 and a bool false.
      const int phase = (frame / 4 + static_cast<int>(i)) % 4;
      if (p.type == AnimatorParameterType::Float) animator->SetFloat(p.nameHash, static_cast<float>(phase) - 1.5f);
      else if (p.type == AnimatorParameterType::Bool) animator->SetBool(p.nameHash, phase >= 2);
      else if (phase == 0) animator->SetTrigger(p.nameHash);
    }
    // Halfway through, jumps to the first layer's last state; the empty checks guard [0] and
    // back().
    if (frame == 20 && !controller->layers.empty() && !controller->layers[0].states.empty())
      animator->Play(controller->layers[0].states.back().fullPath, 0, 0.5f);
    world.StepFrame(1.0 / 30.0);
    for (int layer = 0; layer < animator->LayerCount(); ++layer) (void)animator->CurrentStateInfo(layer);
  }
  return 0;
}
