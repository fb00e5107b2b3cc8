// The services file (--services FILE): read as the app reads it, then the stand-ins it
// configures are used as the game's managers use them (ads loaded and shown, the review
// flow, the analytics dependency check, a web request) over seconds of simulated time.
// Requests go to a closed local port, whatever the file names.
#include <functional>

#include "FuzzSupport.h"
#include "platform/services/AdMediation.h"
#include "platform/services/EventAnalytics.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/StoreReview.h"
#include "platform/services/WebRequests.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (fuzz::Quiet(), true);
  (void)quiet;
  static fuzz::ScratchDir dir;
  static const std::filesystem::path file = dir.Path() / "services.json";
  fuzz::WriteFile(file, fuzz::Text(data, size));
  World world;
  app::Options options;
  options.servicesFile = file;
  app::ConfigureServices(world, options);
  world.Service<ServiceSettings>().Behaviour().probeUrl = "http://127.0.0.1:9/";
  auto steps = [&world](int frames) {
    for (int i = 0; i < frames; ++i) world.StepFrame(1.5);  // real seconds: the stand-ins' delays
  };
  AdMediation& ads = AdMediation::Of(world);
  ads.SetSdkKey("fuzz");
  ads.InitializeSdk();
  ads.LoadInterstitial("interstitial");
  ads.LoadRewardedAd("rewarded");
  auto review = StoreReview::Of(world).RequestReviewFlow();
  auto check = EventAnalytics::Of(world).CheckAndFixDependencies();
  // A request costs a worker thread; one input in sixteen (by its bytes) makes one.
  const bool online = std::hash<std::string_view>{}(fuzz::Text(data, size)) % 16 == 0;
  if (online) WebRequests::Of(world).Get(world.Service<ServiceSettings>().ProbeUrl());
  steps(3);
  if (ads.IsInterstitialReady("interstitial")) ads.ShowInterstitial("interstitial");
  if (ads.IsRewardedAdReady("rewarded")) ads.ShowRewardedAd("rewarded", "fuzz");
  if (review->Succeeded()) StoreReview::Of(world).LaunchReviewFlow(review->info);
  ads.LoadInterstitial("interstitial");
  steps(3);
  world.NotifyApplicationQuit();
  return 0;
}
