// Scene files (scenes/<name>.scene.json): loaded as the only build scene of a copy of the
// shipped content, so its entities' templates are the game's own; then two frames run.
#include "FuzzSupport.h"
#include "platform/content/Instantiate.h"
#include "platform/content/ResourceLoader.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (fuzz::Quiet(), RegisterPlatformComponents(), Kelmont::RegisterGameComponents(),
                      Monetization::RegisterMonetizationComponents(), true);
  (void)once;
  static fuzz::ContentCopy content("scenes/Fuzz.scene.json");
  content.Use(fuzz::Text(data, size));
  fuzz::FreshStatics statics;
  World world;
  world.EmplaceService<ResourceLoader>(content.Root());
  world.SetBuildScenes({"Fuzz"});
  world.SetSceneBuilder([&world](Scene& scene) { return BuildSceneFromContent(world, scene); });
  if (!world.LoadSceneNow(0, SceneLoadMode::Single)) return 0;
  world.StepFrame(1.0 / 60.0);
  world.StepFrame(1.0 / 60.0);
  return 0;
}
