#include "app/Application.h"

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fstream>

#include "app/CommandLine.h"
#include "app/debug/DebugOverlay.h"

#include <SDL.h>
#include <cstdlib>
#include <fmt/core.h>

#include "game/GameRegistration.h"
#include "game/flow/LevelManager.h"
#include "game/flow/LevelSummary.h"
#include "game/flow/StateDump.h"
#include "game/player/Autopilot.h"
#include "monetization/MonetizationRegistration.h"
#include "platform/content/Instantiate.h"
#include "platform/PlatformRegistration.h"
#include "platform/audio/Sounds.h"
#include "platform/content/JsonRead.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Random.h"
#include "platform/services/HttpWebRequests.h"
#include "platform/services/LocalAdMediation.h"
#include "platform/services/LocalAnalytics.h"
#include "platform/services/LocalDeviceServices.h"
#include "platform/services/ServiceJournal.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/WallClock.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneDrawer.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ReplayPointer.h"
#include "platform/input/ScriptedPointer.h"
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

std::filesystem::path DefaultContentDir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed = (exe.parent_path() / KELMONT_INSTALLED_CONTENT).lexically_normal();
    if (std::filesystem::exists(installed / "build.json", error)) return installed;
  }
  return KELMONT_CONTENT_DIR;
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
  Log::Debug("Content from {}", options.contentDir.string());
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
  Monetization::RegisterMonetizationComponents();
  ConfigureServices(world, options);
  return true;
}

void ConfigureServices(World& world, const Options& options) {
  // The queue first: it must outlive every service whose workers post to it.
  world.Service<MainThreadQueue>();
  if (!options.journalFile.empty()) world.Service<ServiceJournal>().Open(options.journalFile);
  auto& settings = world.EmplaceService<ServiceSettings>();
  if (!options.servicesFile.empty()) settings.LoadFile(options.servicesFile);
  settings.offline = options.offline;
  settings.developmentBuild = options.developmentBuild;
  auto& clock = world.EmplaceService<WallClock>();
  if (options.now) clock.SetStart(*options.now);
  world.EmplaceService<LocalAdMediation>();
  world.EmplaceService<LocalGameAnalytics>();
  world.EmplaceService<LocalAppMetrics>();
  world.EmplaceService<LocalAttribution>();
  world.EmplaceService<LocalEventAnalytics>();
  world.EmplaceService<LocalSocialEvents>();
  world.EmplaceService<LocalNotificationService>();
  world.EmplaceService<LocalStoreReview>();
  world.EmplaceService<HttpWebRequests>();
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

/// Tells the world when the application is paused or resumed: each change once, with a line
/// in the log saying when.
class ApplicationPause {
 public:
  explicit ApplicationPause(World& world) : world_(world) {}
  /// The resume every run reports right after its first activation: the app has come to the
  /// foreground.
  void Launched() { Report(false); }
  void Set(bool paused) {
    if (paused != paused_) Report(paused);
  }

 private:
  void Report(bool paused) {
    paused_ = paused;
    Log::Info("Application {} at frame {}", paused ? "paused" : "resumed", world_.GetTime().frameCount);
    world_.NotifyApplicationPause(paused);
  }
  World& world_;
  bool paused_ = false;
};

namespace {
/// The process's resident memory in KiB, 0 when it cannot be read.
long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
/// What the heap holds for live objects in KiB, apart from what the allocator keeps free; 0
/// where the C library cannot say.
long HeapInUseKilobytes() {
#if defined(__GLIBC__)
  return static_cast<long>(mallinfo2().uordblks / 1024);
#else
  return 0;
#endif
}
}  // namespace

int RunHeadless(World& world, const RunLimits& limits, ApplicationPause& pause, std::optional<double> resumeAfter,
                const std::filesystem::path& memoryLog) {
  SimulatedClock clock(1.0 / 60.0);
  if (resumeAfter) pause.Set(true);
  // The connectivity probe's requests take wall time; the run keeps pace with them.
  HttpWebRequests* web = world.FindService<HttpWebRequests>();
  std::ofstream memory;
  if (!memoryLog.empty()) {
    memory.open(memoryLog);
    if (!memory) Log::Error("Cannot write the memory log {}", memoryLog.string());
  }
  double nextSample = 0;
  while (!limits.Reached(world)) {
    if (web) web->KeepPace();
    if (memory && world.GetTime().realtime >= nextSample - 1e-9) {
      // One line a simulated minute: minute, resident KiB, the level being played, heap in use KiB.
      memory << static_cast<int>(nextSample / 60) << ' ' << ResidentKilobytes() << ' '
             << world.Prefs().GetInt(Kelmont::LevelManager::LEVEL_NUMBER_KEY, 1) << ' ' << HeapInUseKilobytes()
             << std::endl;
      nextSample += 60;
    }
    clock.Tick();
    world.StepFrame(clock.Step());
    if (resumeAfter && world.GetTime().realtime >= *resumeAfter - 1e-9) {
      pause.Set(false);
      resumeAfter.reset();
    }
  }
  return 0;
}

int RunWindowed(World& world, const RunLimits& limits, const Options& options, ApplicationPause& pause) {
  const bool ownPointer = !options.replayFile.empty() || options.autoplay;
  Window window;
  if (!window.Open("Kelmont", 1280, 720)) return 1;
  // The UI and the pointer work in window units; only the framebuffer has the screen's pixels.
  world.Service<Screen>().SetSize(window.Width(), window.Height());
  SdlPointer* sdl = nullptr;
  if (!ownPointer) {
    auto device = std::make_unique<SdlPointer>();
    device->SetWindowSize(window.Width(), window.Height());
    sdl = device.get();
    world.Service<PointerInput>().SetDevice(std::move(device));
  }
  debug::DebugOverlay overlay(world, window.Handle(), window.GLContext());
  overlay.SetVisible(options.debugOverlay);
  // Losing focus and going to the background are one pause; each change is told once.
  window.SetEventListener([sdl, &world, &pause, &window, &overlay](const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      world.Service<Screen>().SetSize(window.Width(), window.Height());
      if (sdl) sdl->SetWindowSize(window.Width(), window.Height());
    }
    if (!overlay.HandleEvent(e) && sdl) sdl->HandleEvent(e);
    std::optional<bool> paused;
    if (e.type == SDL_APP_WILLENTERBACKGROUND) paused = true;
    else if (e.type == SDL_APP_DIDENTERFOREGROUND) paused = false;
    else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) paused = true;
    else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) paused = false;
    if (paused) pause.Set(*paused);
  });
  Renderer renderer;
  if (!renderer.Init()) return 1;
  // Only a window plays sound; the device closes before the window takes SDL down with it.
  Sounds& sounds = Sounds::Of(world);
  sounds.OpenDevice();
  struct CloseSound {
    Sounds& sounds;
    ~CloseSound() { sounds.Stop(); }
  } closeSound{sounds};
  bool drawn = false;  // this frame
  world.AddHook(LoopHook::Render, [&] {
    drawn = window.CanDraw();
    if (!drawn) return;
    renderer.SetUiSize(window.Width(), window.Height());
    DrawWorld(world, renderer, window.DrawableWidth(), window.DrawableHeight(), Color(0.42f, 0.55f, 0.62f, 1));
    overlay.Draw();
  });
  RealClock clock;
  double last = clock.Now();
  while (!window.QuitRequested() && !limits.Reached(world)) {
    window.PollEvents();
    double now = clock.Now();
    world.StepFrame(now - last);
    last = now;
    if (drawn) {
      if (!options.screenshot.empty() && limits.Reached(world)) renderer.SaveScreenshot(options.screenshot);
      window.Present();
    }
    // Frame-rate cap on the real clock; a window that is not drawn still waits its turn.
    int fps = world.GetTime().TargetFrameRate();
    if (fps <= 0 && !drawn) fps = 60;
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
  if (options.autoplay)
    pointer.SetDevice(std::make_unique<ScriptedPointer>(
        [pilot = std::make_shared<Kelmont::Player::Autopilot>(world)](long) { return pilot->Step(); }));
  if (!options.recordFile.empty() && !pointer.StartRecording(options.recordFile)) return 1;
  if (options.level) world.Prefs().SetInt(Kelmont::LevelManager::LEVEL_NUMBER_KEY, *options.level);
  if (!world.LoadSceneNow(0, SceneLoadMode::Single)) return 1;
  ApplicationPause pause(world);
  pause.Launched();

  RunLimits limits{options.frames, options.seconds, options.untilWinOrLose};
  int code = options.headless ? RunHeadless(world, limits, pause, options.resumeAfter, options.memoryLog)
                              : RunWindowed(world, limits, options, pause);
  if (!options.dumpState.empty() && !Kelmont::WriteStateDump(world, options.dumpState) && code == 0) code = 1;
  world.NotifyApplicationQuit();  // writes the preferences
  pointer.StopRecording();
  if (options.headless) fmt::print("{}\n", Kelmont::LevelSummary::Of(world).Line());
  return code;
}

}  // namespace app
