// The build list (content/build.json): the game configured from a copy of the shipped
// content holding the input as its list, the first scene loaded and three frames run.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (fuzz::Quiet(), true);
  (void)quiet;
  static fuzz::ContentCopy content("build.json");
  content.Use(fuzz::Text(data, size));
  fuzz::FreshStatics statics;
  platform::World world;
  app::Options options;
  options.offline = true;
  if (!fuzz::Boot(world, content.Root(), content.DataDir(), options)) return 0;
  for (int frame = 0; frame < 3; ++frame) world.StepFrame(1.0 / 60.0);
  return 0;
}
