#pragma once
// The navigation mesh of the loaded scenes and the crowd of agents on it. The mesh is built
// with Recast from the static colliders: every non-trigger collider that is neither a character
// body nor carried by an agent. Colliders whose top stays within the climb height of the lowest
// top are ground; taller ones are obstacles, carved out with the agent radius. The mesh is
// rebuilt after every scene load or unload. The crowd moves on fixed ticks, like the game's
// movers that steer it, so walking does not depend on the frame rate.
#include <memory>
#include <vector>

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
  int maxAgents = 1024;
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
  /// every fixed tick.
  void Step(float dt);
  /// Milliseconds the last build took.
  double LastBuildMilliseconds() const { return lastBuildMs_; }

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
  bool OnMesh(const NavigationAgent& agent) const;

  World& world_;
  NavigationSettings settings_;
  bool dirty_ = true;
  double lastBuildMs_ = 0;
  struct NavMeshDeleter { void operator()(dtNavMesh* m) const; };
  struct QueryDeleter { void operator()(dtNavMeshQuery* q) const; };
  struct CrowdDeleter { void operator()(dtCrowd* c) const; };
  std::unique_ptr<dtNavMesh, NavMeshDeleter> navMesh_;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  std::vector<NavigationAgent*> agents_;
};

}  // namespace platform
