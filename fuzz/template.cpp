// Entity templates (<name>.entity.json) through instantiation: the tree is prepared, built
// and activated in a world whose content root is the shipped one, so nested templates are
// the game's own; then a frame runs and the instance is destroyed.
#include "FuzzSupport.h"
#include "platform/content/EntityTemplate.h"
#include "platform/content/Instantiate.h"
#include "platform/content/JsonRead.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "platform/core/Scene.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (fuzz::Quiet(), RegisterPlatformComponents(), Kelmont::RegisterGameComponents(),
                      Monetization::RegisterMonetizationComponents(), true);
  (void)once;
  std::string problem;
  auto doc = ParseJson(fuzz::Text(data, size), "Fuzz.entity.json", &problem);
  if (!doc || !doc->is_object()) return 0;
  EntityTemplate tree{"Fuzz", "Fuzz.entity.json", std::move(*doc)};
  fuzz::FreshStatics statics;
  World world;
  world.EmplaceService<ResourceLoader>(fuzz::ShippedContent());
  Scene& scene = world.CreateScene("Fuzz");
  for (int copy = 0; copy < 2; ++copy) {  // the second from the prepared form
    const size_t roots = scene.RootCount();
    Entity* e = Instantiate(world, tree);
    if (!e) {
      world.StepFrame(1.0 / 60.0);
      if (scene.RootCount() != roots) fuzz::Broken("a failed instantiation left entities behind");
      break;
    }
    if (copy == 0) world.StepFrame(1.0 / 60.0);
    e->Destroy();
  }
  world.StepFrame(1.0 / 60.0);
  return 0;
}
