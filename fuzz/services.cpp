// The services file (--services FILE): the game booted with the input as its services file;
// the ads, analytics and review stand-ins answer the boot scene's managers over seconds of
// simulated time. The probe goes to a closed local port, whatever the file names.
#include "FuzzSupport.h"
#include "platform/services/ServiceSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (fuzz::Quiet(), true);
  (void)quiet;
  static fuzz::ContentCopy content;
  static const std::filesystem::path file = content.Root().parent_path() / "services.json";
  content.Use({});
  fuzz::WriteFile(file, fuzz::Text(data, size));
  fuzz::FreshStatics statics;
  platform::World world;
  app::Options options;
  options.servicesFile = file;
  auto closedProbe = [](platform::World& w) { w.Service<platform::ServiceSettings>().Behaviour().probeUrl = "http://127.0.0.1:9/"; };
  if (!fuzz::Boot(world, content.Root(), content.DataDir(), options, closedProbe))
    fuzz::Broken("the shipped boot scene is refused");
  // Large real steps: the stand-ins' delays are real seconds; game time still moves by
  // at most a third of a second a frame, so the main scene's load stays frames away.
  for (int frame = 0; frame < 4; ++frame) world.StepFrame(2.0);
  world.NotifyApplicationQuit();
  return 0;
}
