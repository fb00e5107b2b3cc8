// Frame cost of a crowd of animated units: 1,000 animators of a 4-bone unit walking with a
// blend of idle and walk on "VelocityZ", with footstep events, and allocations per frame.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <string>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorSystem.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"

namespace {

using namespace platform;

// Measures what one frame costs when many animators blend, crossfade and raise events at once. The
// JSON describes a controller whose Move state mixes Idle and Walk by a float, and whose Strike
// state is entered by a trigger and left at its end. The benchmark builds entities whose names
// match the track paths, warms the world up, then times whole frames while triggers keep some
// units striking. Key times run from 0 to 1 in every clip, whatever its length (2, 1 or 0.6).
constexpr const char* kWalker = R"({
  "parameters": [{"name": "VelocityZ", "type": "Float"}, {"name": "Interact", "type": "Trigger"}],
  "clips": [
    {"name": "Idle", "length": 2, "loop": true, "tracks": [
      {"path": "Body", "property": "position", "keys": [{"time": 0, "value": [0, 1, 0]}, {"time": 0.5, "value": [0, 1.03, 0]}, {"time": 1, "value": [0, 1, 0]}]},
      {"path": "Body/Head", "property": "rotation", "keys": [{"time": 0, "value": [0, -5, 0]}, {"time": 0.5, "value": [0, 5, 0]}, {"time": 1, "value": [0, -5, 0]}]}]},
    {"name": "Walk", "length": 1, "loop": true, "tracks": [
      {"path": "Body", "property": "position", "keys": [{"time": 0, "value": [0, 1, 0]}, {"time": 0.25, "value": [0, 1.1, 0]}, {"time": 0.5, "value": [0, 1, 0]}, {"time": 0.75, "value": [0, 1.1, 0]}, {"time": 1, "value": [0, 1, 0]}]},
      {"path": "Body/ArmL", "property": "rotation", "keys": [{"time": 0, "value": [30, 0, 0]}, {"time": 0.5, "value": [-30, 0, 0]}, {"time": 1, "value": [30, 0, 0]}]},
      {"path": "Body/ArmR", "property": "rotation", "keys": [{"time": 0, "value": [-30, 0, 0]}, {"time": 0.5, "value": [30, 0, 0]}, {"time": 1, "value": [-30, 0, 0]}]},
      {"path": "Body/Head", "property": "rotation", "keys": [{"time": 0, "value": [5, 0, 0]}, {"time": 0.5, "value": [0, 0, 0]}, {"time": 1, "value": [5, 0, 0]}]}],
     "events": [{"time": 0.25, "step": "Footstep", "argument": "left"}, {"time": 0.75, "step": "Footstep", "argument": "right"}]},
    {"name": "Strike", "length": 0.6, "tracks": [
      {"path": "Body/ArmR", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [-90, 0, 0]}, {"time": 1, "value": [0, 0, 0]}]}],
     "events": [{"time": 0.5, "step": "Footstep", "argument": "AttackHit"}]}
  ],
  "layers": [{"name": "Base Layer", "states": [
    {"name": "Move", "blendTree": {"parameter": "VelocityZ", "children": [
      {"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 1, "speed": 1.2}]},
     "transitions": [{"to": "Strike", "duration": 0.1, "conditions": [{"parameter": "Interact", "mode": "Trigger"}]}]},
    {"name": "Strike", "clip": "Strike", "transitions": [{"to": "Move", "exitTime": 1, "duration": 0.15}]}
  ]}]
})";

// Receives the clips' events, so that calling a step is part of the measured frame.
struct Feet : Component {
  int steps = 0;
  // The name must match the "step" of the clip events. Strike's AttackHit event uses it too, so
  // the count holds more than footfalls.
  void OnCreate() override { RegisterStep("Footstep", [this](const std::string&) { ++steps; }); }
};

// The benchmark library may call this several times with different iteration counts; each call
// builds and warms its own world.
void BM_AnimatorsWalkingWithABlend(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  World world;
  world.CreateScene("Bench");
  auto& system = world.Service<AnimatorSystem>();
  // Provided before any unit exists, because SetController below refers to it by name only.
  system.Provide("Walker", AnimatorController::Parse(kWalker, "Walker", "Walker.controller.json"));
  std::vector<Animator*> animators;
  for (int i = 0; i < units; ++i) {
    Entity* unit = world.CreateEntity("Unit");
    Entity* body = world.CreateEntity("Body", unit);
    // With Body these make the four bones; a renamed or re-parented one would no longer match
    // paths such as "Body/ArmL".
    for (const char* bone : {"Head", "ArmL", "ArmR"}) world.CreateEntity(bone, body);
    unit->AddComponent<Feet>();
    Animator* a = unit->AddComponent<Animator>();
    a->SetController("Walker");
    // Seven speeds from 0.3 to 0.9 (i % 7 == 3 gives 0.6), strictly between the thresholds 0 and
    // 1, so both clips carry weight in each unit.
    a->SetFloat(NameHash("VelocityZ"), 0.3f + 0.6f * static_cast<float>(i % 7) / 6.f);
    animators.push_back(a);
  }
  // 120 frames are 2 s, one full Idle loop.
  for (int i = 0; i < 120; ++i) world.StepFrame(1.0 / 60);  // entered, buffers settled
  const long before = bench::Allocations();
  int frame = 0;
  for (auto _ : state) {
    // A strike now and then, so transitions and crossfades are part of the load.
    animators[static_cast<size_t>(frame++ % units)]->SetTrigger(NameHash("Interact"));
    world.StepFrame(1.0 / 60);
  }
  const long allocations = bench::Allocations() - before;
  // Inverted rate: time per animator per frame. A 500 us frame with 1,000 units shows as 500n.
  state.counters["per_animator"] = benchmark::Counter(static_cast<double>(units) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / state.iterations();
}

BENCHMARK(BM_AnimatorsWalkingWithABlend)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
