#pragma once
// The navigation mesh of the loaded scenes and the crowd of agents on it. The mesh is built
// with Recast from the static colliders: every non-trigger collider that is neither a character
// body nor carried by an agent. Colliders whose top stays within the climb height of the lowest
// top are ground; taller ones are obstacles, carved out with the agent radius. The mesh is
// rebuilt after every scene load or unload. The crowd moves on fixed ticks, like the game's
// movers that steer it, so walking does not depend on the frame rate.
//
// Cost at a thousand agents: standing agents are parked (the crowd sees them as still obstacles
// and does no work for them), an agent only samples avoidance velocities while another agent is
// on a collision course with it, and a destination near the current one moves the end of the
// current path rather than planning a new one (the game re-targets every unit on one tick).
//
// The crowd's own planning (`dtCrowd::update`) runs on a worker thread while the rest of the
// frame runs: it starts once the frame's fixed ticks are over, from what they left (new
// destinations, stops, who is in the crowd), and its result is written to the entities at the
// start of the next fixed tick, exactly where a step run there would write it. Anything that
// changes the crowd in between (an agent added, removed, sent or stopped) first waits for the
// worker, so the crowd is only ever touched by one thread, and a run repeats exactly.
#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/core/World.h"
#include "platform/math/Vector.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;

namespace platform {

class NavigationAgent;
class World;

struct NavigationSettings {
  float cellSize = 0.2f;
  float cellHeight = 0.1f;
  /// The mesh keeps this far from obstacles; agents of other radii share it.
  float agentRadius = 0.5f;
  float agentHeight = 2.f;
  float agentClimb = 0.4f;
  float maxSlopeDegrees = 45.f;
  /// Crowd capacity; agents beyond it stand and an error is logged.
  int maxAgents = 2048;
  /// How far (horizontally and vertically) a point may lie from the mesh and still be found.
  Vector3 searchExtents{4.f, 4.f, 4.f};
};

class NavigationMesh {
 public:
  explicit NavigationMesh(World& world);
  ~NavigationMesh();
  NavigationMesh(const NavigationMesh&) = delete;
  NavigationMesh& operator=(const NavigationMesh&) = delete;

  const NavigationSettings& Settings() const { return settings_; }
  /// Takes effect with the next build.
  void SetSettings(const NavigationSettings& settings);
  /// Builds the mesh now from the current colliders and puts every active agent back on it.
  /// False when there is nothing walkable (agents then stand).
  bool Rebuild();
  bool HasMesh() const { return navMesh_ != nullptr; }
  /// The mesh point nearest `point` within the search extents.
  bool SamplePosition(Vector3 point, Vector3& onMesh);
  /// Moves the crowd by `dt` seconds and writes the agents' entities. Runs by itself before
  /// every fixed tick, where it writes what the worker planned since the last fixed tick (or
  /// plans now when nothing was started for it).
  void Step(float dt);
  /// Milliseconds the crowd's last planning step took, on whichever thread ran it.
  double LastUpdateMilliseconds() const { return lastUpdateMs_.load(std::memory_order_relaxed); }
  /// Milliseconds the last build took.
  double LastBuildMilliseconds() const { return lastBuildMs_; }
  /// Active agents registered with the mesh (on it or not).
  size_t AgentCount() const { return agents_.size(); }
  /// Full path plans requested so far (a destination moved within reach of the current path
  /// end does not count).
  int64_t PathPlans() const { return pathPlans_; }

 private:
  friend class NavigationAgent;
  void Register(NavigationAgent& agent);
  void Unregister(NavigationAgent& agent);
  void EnsureBuilt();
  bool Build();
  void AddToCrowd(NavigationAgent& agent);
  void RemoveFromCrowd(NavigationAgent& agent);
  void ApplyParameters(NavigationAgent& agent);
  bool RequestMove(NavigationAgent& agent, Vector3 destination);
  void StopAgent(NavigationAgent& agent);
  void Park(NavigationAgent& agent);
  void Unpark(NavigationAgent& agent);
  bool MoveTargetNear(NavigationAgent& agent, const float* target);
  void ChooseAvoidance();
  /// Places agents moved by someone else anew and chooses who avoids whom: what a planning
  /// step needs before it starts.
  void Prepare();
  void Update(float dt);
  /// Starts planning the next step on the worker.
  void Launch(float dt);
  /// Waits for the worker's step, if one is running: the crowd is this thread's again.
  void Finish();
  void WorkerLoop();
  void WriteBack(float dt);
  bool OnMesh(const NavigationAgent& agent) const;

  World& world_;
  HookHandle hooks_[3];
  NavigationSettings settings_;
  bool dirty_ = true;
  double lastBuildMs_ = 0;
  int64_t pathPlans_ = 0;
  uint64_t nextSerial_ = 0;
  struct NavMeshDeleter { void operator()(dtNavMesh* m) const; };
  struct QueryDeleter { void operator()(dtNavMeshQuery* q) const; };
  struct CrowdDeleter { void operator()(dtCrowd* c) const; };
  std::unique_ptr<dtNavMesh, NavMeshDeleter> navMesh_;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  std::vector<NavigationAgent*> agents_;

  std::atomic<double> lastUpdateMs_{0};  // written by the worker
  bool steppedThisFrame_ = false;  // a fixed tick ran since the last launch
  bool inFlight_ = false;          // the worker is planning
  bool resultReady_ = false;       // the worker's step waits to be written back
  float launchedDt_ = 0;
  bool quit_ = false;
  std::binary_semaphore start_{0}, done_{0};
  std::thread worker_;
};

}  // namespace platform
