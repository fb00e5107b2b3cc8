#pragma once
// A scene for flights: movers and projectiles written inline, curves in the content format,
// and a record of every step a mover reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/projectiles/CurvilinearMover.h"
#include "platform/core/Entity.h"
#include "support/Content.h"
#include "support/Frames.h"

namespace test {

// Curves over 0..1 as content writes them.
inline const std::string kLinear =
    R"({"keys": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1}, {"time": 1, "value": 1, "inTangent": 1, "outTangent": 1}]})";
inline const std::string kBump =
    R"({"keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}, {"time": 1, "value": 0}]})";
inline const std::string kFlat = R"({"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 0}]})";

/// One curvature list entry.
inline std::string Curvature(const std::string& curve, float multiplier) {
  return R"({"animationCurve": )" + curve + R"(, "curveMultiplier": )" + std::to_string(multiplier) + "}";
}

/// Mover settings: a linear main curve and flat offset curves, each left out when `settings`
/// gives its own, so by default a mover walks the straight line evenly.
inline std::string MoverSettings(const std::string& settings = "") {
  std::string s = R"({"type": "CurvilinearMover")";
  if (settings.find("\"mainCurve\"") == std::string::npos) s += R"(, "mainCurve": )" + kLinear;
  if (settings.find("\"curvaturesInX\"") == std::string::npos) s += R"(, "curvaturesInX": [)" + Curvature(kFlat, 0) + "]";
  if (settings.find("\"curvaturesInY\"") == std::string::npos) s += R"(, "curvaturesInY": [)" + Curvature(kFlat, 0) + "]";
  if (!settings.empty()) s += ", " + settings;
  return s + "}";
}

struct Step {
  platform::Vector3 current, next;
  double time;  // game time when it was reported (the fixed tick's own inside one)
};

class FlightWorld {
 public:
  FlightWorld() { world.CreateScene("Flight"); }

  platform::Entity* Make(const std::string& json) { return InstantiateJson(world, json); }
  Kelmont::CurvilinearMover* MakeMover(const std::string& settings = "", platform::Vector3 at = {}) {
    platform::Entity* e = Make(R"({"name": "Mover", "components": [)" + MoverSettings(settings) + "]}");
    if (!e) return nullptr;
    e->SetPosition(at);
    return e->GetComponent<Kelmont::CurvilinearMover>();
  }
  /// Records every step `mover` reports into `steps`.
  void Record(Kelmont::CurvilinearMover& mover) {
    mover.onBeforeChangingPosition.Subscribe([this](platform::Vector3 current, platform::Vector3 next) {
      const platform::Time& t = world.GetTime();
      steps.push_back({current, next, t.inFixedStep ? t.fixedTime : t.time});
    });
  }
  /// Frames of 0.02 s, so each frame runs exactly one fixed tick.
  void Frames(int count) { StepFrames(world, count, 0.02); }

  GameWorld game;
  platform::World& world = game.world;
  std::vector<Step> steps;
};

inline void ExpectNear(platform::Vector3 actual, platform::Vector3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

}  // namespace test
