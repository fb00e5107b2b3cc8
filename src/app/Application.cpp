#include "app/Application.h"

#include "app/CommandLine.h"

#include <SDL.h>
#include <cstdlib>
#include <fmt/core.h>

#include "game/GameRegistration.h"
#include "game/flow/LevelManager.h"
#include "game/flow/LevelSummary.h"
#include "platform/content/Instantiate.h"
#include "platform/PlatformRegistration.h"
#include "platform/content/JsonRead.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Random.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneDrawer.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ReplayPointer.h"
#include "platform/input/SdlPointer.h"
#include "platform/render/Window.h"
#include "platform/storage/Preferences.h"
#include "platform/time/Clock.h"
#include "platform/ui/Screen.h"

namespace app {
using namespace platform;

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "kelmont";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/share/kelmont";
  return std::filesystem::current_path() / "data";
}

namespace {
/// content/build.json: the build scene list, index 0 the boot scene.
struct BuildList {
  std::vector<std::string> scenes;
  template <class V> void Describe(V& v) { v("scenes", scenes); }
};
}  // namespace

bool ConfigureWorld(World& world, const Options& options) {
  Random::Seed(options.seed);
  // Effects scatter from a stream of their own, seeded from the run's seed: a run repeats
  // exactly, and drawing effects or not never shifts the game's draws.
  world.EmplaceService<ParticleSystem>(options.seed);
  world.EmplaceService<ResourceLoader>(options.contentDir);
  world.SetDataDirectory(options.dataDir);
  world.EmplaceService<Preferences>(options.dataDir.empty() ? std::filesystem::path()
                                                           : options.dataDir / "prefs.json");

  auto text = world.Resources().LoadText("build");
  if (!text) return false;
  auto build = ReadJsonText<BuildList>(*text, (options.contentDir / "build.json").string());
  if (!build || build->scenes.size() < 2) {
    if (build) Log::Error("{}: the build list needs a boot scene and \"MainScene\"", (options.contentDir / "build.json").string());
    return false;
  }
  world.SetBuildScenes(build->scenes);
  world.SetSceneBuilder([&world](Scene& scene) { return BuildSceneFromContent(world, scene); });
  RegisterPlatformComponents();
  Kelmont::RegisterGameComponents();
  return true;
}

namespace {

struct RunLimits {
  std::optional<int64_t> frames;
  std::optional<double> seconds;
  bool untilWinOrLose = false;
  bool Reached(const World& world) const {
    const Time& t = world.GetTime();
    if ((frames && t.frameCount >= *frames) || (seconds && t.realtime >= *seconds - 1e-9)) return true;
    return untilWinOrLose && Kelmont::LevelSummary::Of(world).outcome != Kelmont::LevelSummary::Outcome::Running;
  }
};

int RunHeadless(World& world, const RunLimits& limits) {
  SimulatedClock clock(1.0 / 60.0);
  while (!limits.Reached(world)) {
    clock.Tick();
    world.StepFrame(clock.Step());
  }
  return 0;
}

int RunWindowed(World& world, const RunLimits& limits, const Options& options) {
  const bool replaying = !options.replayFile.empty();
  Window window;
  if (!window.Open("Kelmont", 1280, 720)) return 1;
  world.Service<Screen>().SetSize(window.Width(), window.Height());
  SdlPointer* sdl = nullptr;
  if (!replaying) {
    auto device = std::make_unique<SdlPointer>();
    device->SetWindowSize(window.Width(), window.Height());
    sdl = device.get();
    world.Service<PointerInput>().SetDevice(std::move(device));
  }
  // Losing focus and going to the background are one pause; each change is told once.
  bool paused = false;
  window.SetEventListener([sdl, &world, &paused](const SDL_Event& e) {
    if (sdl) {
      sdl->HandleEvent(e);
      world.Service<Screen>().SetSize(sdl->WindowWidth(), sdl->WindowHeight());
    }
    std::optional<bool> pause;
    if (e.type == SDL_APP_WILLENTERBACKGROUND) pause = true;
    else if (e.type == SDL_APP_DIDENTERFOREGROUND) pause = false;
    else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pause = true;
    else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) pause = false;
    if (pause && *pause != paused) {
      paused = *pause;
      world.NotifyApplicationPause(paused);
    }
  });
  Renderer renderer;
  if (!renderer.Init()) return 1;
  world.AddHook(LoopHook::Render, [&] {
    DrawWorld(world, renderer, window.Width(), window.Height(), Color(0.42f, 0.55f, 0.62f, 1));
  });
  RealClock clock;
  double last = clock.Now();
  while (!window.QuitRequested() && !limits.Reached(world)) {
    window.PollEvents();
    double now = clock.Now();
    world.StepFrame(now - last);
    last = now;
    if (!options.screenshot.empty() && limits.Reached(world)) renderer.SaveScreenshot(options.screenshot);
    window.Present();
    // Frame-rate cap on the real clock.
    int fps = world.GetTime().TargetFrameRate();
    if (fps > 0) window.SleepUntil(last + 1.0 / fps, clock);
  }
  return 0;
}

}  // namespace

int Main(int argc, char** argv) {
  Options options;
  if (int code = ParseCommandLine(argc, argv, options); code >= 0) return code;
  Log::SetLevel(options.logLevel);

  World world;
  if (!ConfigureWorld(world, options)) return 1;
  auto& pointer = world.Service<PointerInput>();
  if (!options.replayFile.empty()) pointer.SetDevice(std::make_unique<ReplayPointer>(options.replayFile));
  if (!options.recordFile.empty() && !pointer.StartRecording(options.recordFile)) return 1;
  if (options.level) world.Prefs().SetInt(Kelmont::LevelManager::LEVEL_NUMBER_KEY, *options.level);
  if (!world.LoadSceneNow(0, SceneLoadMode::Single)) return 1;

  RunLimits limits{options.frames, options.seconds, options.untilWinOrLose};
  int code = options.headless ? RunHeadless(world, limits) : RunWindowed(world, limits, options);
  world.NotifyApplicationQuit();  // writes the preferences
  pointer.StopRecording();
  if (options.headless) fmt::print("{}\n", Kelmont::LevelSummary::Of(world).Line());
  return code;
}

}  // namespace app
