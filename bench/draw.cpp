// One battle frame drawn: 1,000 of the shipped units with their health bars showing, 200
// projectiles in flight, the ground, the shelter and the HUD, through the real renderer in a
// real window. Meant for Mesa's software renderer under a virtual display:
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench_draw
//
// Without a display every benchmark is skipped with a message saying so.
//
//   Frame              the whole frame, drawing finished (GL waited for): what a player waits for
//   FrameWithOverlay   the same with the debug overlay (F3) shown over it
//   Submit             the frame handed to GL without waiting: the CPU's part
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "app/Application.h"
#include "app/debug/DebugOverlay.h"
#include "game/GameRegistration.h"
#include "game/ai/Health.h"
#include "game/ai/Target.h"
#include "game/configuration/DataKeeper.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/content/Instantiate.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneDrawer.h"
#include "platform/render/Window.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Screen.h"
#include "platform/visuals/Shape.h"

namespace {

using namespace platform;

constexpr int kUnits = 1000;
constexpr int kProjectiles = 200;
constexpr int kWidth = 1280, kHeight = 720;
constexpr float kHalfField = 40.f;
const Color kBackground(0.42f, 0.55f, 0.62f, 1);

class Battle {
 public:
  Battle() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      problem = "no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"";
      return;
    }
    Log::SetLevel(LogLevel::Off);
    if (!window.Open("bench_draw", kWidth, kHeight) || !renderer.Init()) {
      problem = "no window or OpenGL 3.3 context on this display";
      return;
    }
    Kelmont::ResetGameStatics();
    app::Options options;  // no data directory: preferences stay in memory
    options.contentDir = KELMONT_CONTENT_DIR;
    if (!app::ConfigureWorld(world, options)) {
      problem = "the shipped content does not load";
      return;
    }
    world.Service<Screen>().SetSize(kWidth, kHeight);
    world.CreateScene("Battle");

    // A camera high over the field that sees all of it, as the main scene's does.
    Entity* eye = world.CreateEntity("Camera");
    eye->SetPosition({0, 70, -55});
    eye->LookAt({0, 0, 0});
    eye->AddComponent<Camera>()->SetMain(true);
    world.CreateEntity("DataKeeper")->AddComponent<Kelmont::Configuration::DataKeeper>();
    world.CreateEntity("ResourcesManager")->AddComponent<Kelmont::ResourcesManager>();
    Entity* ground = world.CreateEntity("Ground");
    auto* floor = ground->AddComponent<Shape>();
    floor->center = {0, -0.5f, 0};
    floor->size = {2 * kHalfField, 1, 2 * kHalfField};
    floor->color = Color(0.36f, 0.48f, 0.3f, 1);
    if (Entity* shelter = Kelmont::ResourcesManager::Get<Entity>("Shelter")) shelter->SetActive(true);

    // Nothing moves: the frame is the same every time it is drawn.
    world.GetTime().SetTimeScale(0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> xz(-kHalfField + 1, kHalfField - 1), height(0.5f, 3.f);
    const char* kinds[] = {"Zombie", "Zombie", "ZombieFast", "ZombieBoss", "Soldier", "Bomber", "Medic", "Mechanic"};
    for (int i = 0; i < kUnits; ++i) {
      auto* target = Kelmont::ResourcesManager::Get<Kelmont::AI::Target>(kinds[i % std::size(kinds)]);
      if (!target) {
        problem = "a unit template does not load";
        return;
      }
      Entity& e = target->GetEntity();
      e.SetPosition({xz(rng), 0, xz(rng)});
      e.SetActive(true);
      // A hit shows the bar, and at time scale 0 it never hides again.
      if (auto* health = e.GetComponent<Kelmont::AI::Health>()) health->TakeDamage(1);
    }
    for (int i = 0; i < kProjectiles; ++i) {
      Entity* p = world.CreateEntity("Projectile");
      p->SetPosition({xz(rng), height(rng), xz(rng)});
      auto* shape = p->AddComponent<Shape>();
      shape->kind = ShapeKind::Sphere;
      shape->size = Vector3(0.25f, 0.25f, 0.25f);
      shape->color = Color(1, 0.85f, 0.3f, 1);
    }
    if (auto hud = world.Resources().LoadTemplate("Kelmont/UI/Hud")) Instantiate(world, *hud);
    for (int i = 0; i < 3; ++i) world.StepFrame(1.0 / 60);  // starts, bars laid out
    overlay = std::make_unique<app::debug::DebugOverlay>(world, window.Handle(), window.GLContext());
  }
  ~Battle() { Kelmont::ResetGameStatics(); }

  void Draw() {
    DrawWorld(world, renderer, kWidth, kHeight, kBackground);
    overlay->Draw();  // nothing while hidden
  }

  std::string problem;
  Window window;
  Renderer renderer;
  World world;
  std::unique_ptr<app::debug::DebugOverlay> overlay;
};

Battle& TheBattle() {
  static auto battle = std::make_unique<Battle>();
  return *battle;
}

bool Ready(benchmark::State& state, Battle& b) {
  if (b.problem.empty()) return true;
  state.SkipWithError(b.problem.c_str());
  for (auto _ : state) {
  }
  return false;
}

void Report(benchmark::State& state, Battle& b) {
  state.counters["draw_calls"] = b.renderer.Stats().drawCalls;
}

void BM_Frame(benchmark::State& state) {
  Battle& b = TheBattle();
  if (!Ready(state, b)) return;
  for (auto _ : state) {
    b.Draw();
    b.renderer.Finish();
  }
  Report(state, b);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameWithOverlay(benchmark::State& state) {
  Battle& b = TheBattle();
  if (!Ready(state, b)) return;
  b.overlay->SetVisible(true);
  for (auto _ : state) {
    b.Draw();
    b.renderer.Finish();
  }
  b.overlay->SetVisible(false);
  Report(state, b);
}
BENCHMARK(BM_FrameWithOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Submit(benchmark::State& state) {
  Battle& b = TheBattle();
  if (!Ready(state, b)) return;
  for (auto _ : state) {
    b.Draw();
    state.PauseTiming();
    b.renderer.Finish();  // the GL work of one frame does not spill into the next one's time
    state.ResumeTiming();
  }
  Report(state, b);
}
BENCHMARK(BM_Submit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
