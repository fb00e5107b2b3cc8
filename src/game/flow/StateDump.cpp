/*
 * Turns the world's active targets into a JSON array and can write it to a file. DumpState hands
 * each root to Collect, which walks the tree depth first and adds a parent's entry before those of
 * its children. Facts an entity cannot supply become null instead of missing keys, so the entries
 * all have the same shape.
 */
#include "game/flow/StateDump.h"

#include <fstream>

#include "game/ai/Health.h"
#include "game/ai/IMover.h"
#include "game/ai/Target.h"
#include "game/ai/TargetTracker.h"
#include "platform/animation/Animator.h"
#include "platform/core/Entity.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Kelmont {
using namespace platform;

namespace {
/// An entity's id for the dump: its object slot, stable for a seed.
uint32_t IdOf(const Entity& e) { return e.Handle().slot; }

nlohmann::json EntryOf(Entity& e, AI::Target& target) {
  const Vector3 p = e.Position();
  AI::Health* health = target.GetHealth();
  nlohmann::json entry = {{"id", IdOf(e)},
                          {"name", e.Name()},
                          {"layer", LayerTable::LayerToName(e.Layer())},
                          {"position", {p.x, p.y, p.z}},
                          {"health", health ? nlohmann::json(health->CurrentHealth()) : nlohmann::json(nullptr)},
                          {"alive", AI::IsAlive(health)}};
  // Stays null both without a tracker and with a tracker that has no target at the moment.
  nlohmann::json chosen = nullptr;
  if (auto* tracker = e.GetComponent<AI::TargetTracker>())
    if (AI::Target* t = tracker->GetTarget()) chosen = {{"id", IdOf(t->GetEntity())}, {"name", t->GetEntity().Name()}};
  entry["target"] = chosen;
  auto mover = FindInterface<AI::IMover>(e);
  // Null means the entity has no mover at all, while false means it has one that is not moving
  // now.
  entry["moving"] = mover ? nlohmann::json(mover->MovementInProgress()) : nlohmann::json(nullptr);
  Animator* animator = e.GetComponentInChildren<Animator>(true);
  entry["state"] = animator && animator->HasController()
                       ? nlohmann::json(std::string(animator->CurrentStateInfo().shortName))
                       : nlohmann::json(nullptr);
  return entry;
}

void Collect(Entity& e, nlohmann::json& out) {
  // Stopping here skips the whole subtree, since nothing below an inactive entity can be active in
  // the hierarchy.
  if (!e.ActiveInHierarchy()) return;
  if (auto* target = e.GetComponent<AI::Target>()) out.push_back(EntryOf(e, *target));
  for (size_t i = 0; i < e.ChildCount(); ++i) Collect(*e.Child(i), out);
}
}  // namespace

nlohmann::json DumpState(World& world) {
  nlohmann::json out = nlohmann::json::array();
  world.ForEachRoot([&](Entity& root) { Collect(root, out); });
  return out;
}

bool WriteStateDump(World& world, const std::filesystem::path& file) {
  std::ofstream stream(file);
  if (stream) stream << DumpState(world).dump(1) << '\n';
  // The stream is tested again after the output, so a failed open and an error met while writing
  // both get the error line and a false result.
  if (!stream) Log::Error("Cannot write the state dump {}", file.string());
  return static_cast<bool>(stream);
}

}  // namespace Kelmont
