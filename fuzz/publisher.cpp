// The publisher settings asset (Quillon/Settings.json): the game booted from a copy of the
// shipped content holding the input as the asset; the publisher's start-up reads it and
// sets up analytics and the reminders over the first frames.
#include "FuzzSupport.h"
#include "monetization/publisher/QuillonSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (fuzz::Quiet(), true);
  (void)quiet;
  static fuzz::ContentCopy content("Quillon/Settings.json");
  content.Use(fuzz::Text(data, size));
  fuzz::FreshStatics statics;
  platform::World world;
  app::Options options;
  options.offline = true;
  if (!fuzz::Boot(world, content.Root(), content.DataDir(), options)) fuzz::Broken("the shipped boot scene is refused");
  for (int frame = 0; frame < 4; ++frame) world.StepFrame(1.0 / 60.0);
  world.NotifyApplicationQuit();
  return 0;
}
