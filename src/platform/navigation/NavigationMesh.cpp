#include "platform/navigation/NavigationMesh.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr float kMaxAgentRadius = 2.f;
constexpr int kMaxQueryNodes = 4096;
// An agent this close to the end of its path has arrived, whatever its stopping distance.
constexpr float kArrivalTolerance = 0.05f;

struct Triangles {
  std::vector<float> verts;
  std::vector<int> tris;
};

struct Obstacle {
  std::vector<float> footprint;  // x, y, z per vertex, counter-clockwise seen from above
  float bottom = 0, top = 0;
};

std::array<Vector3, 8> Corners(const OrientedBox& b) {
  std::array<Vector3, 8> c;
  for (int i = 0; i < 8; ++i) {
    Vector3 local{(i & 1) ? b.halfExtents.x : -b.halfExtents.x, (i & 2) ? b.halfExtents.y : -b.halfExtents.y,
                  (i & 4) ? b.halfExtents.z : -b.halfExtents.z};
    c[i] = b.center + b.rotation * local;
  }
  return c;
}

void AddBox(Triangles& mesh, const std::array<Vector3, 8>& c) {
  int base = static_cast<int>(mesh.verts.size() / 3);
  for (const Vector3& v : c) mesh.verts.insert(mesh.verts.end(), {v.x, v.y, v.z});
  // Faces wound so their normals point outward (Recast's walkable test reads the winding).
  static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (auto& f : kFaces) {
    mesh.tris.insert(mesh.tris.end(), {base + f[0], base + f[1], base + f[2]});
    mesh.tris.insert(mesh.tris.end(), {base + f[0], base + f[2], base + f[3]});
  }
}

/// Convex hull of the corners seen from above (monotone chain).
std::vector<float> Footprint(const std::array<Vector3, 8>& c, float y) {
  std::vector<std::pair<float, float>> p;
  for (auto& v : c) p.emplace_back(v.x, v.z);
  std::sort(p.begin(), p.end());
  p.erase(std::unique(p.begin(), p.end()), p.end());
  auto cross = [](auto o, auto a, auto b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
  };
  std::vector<std::pair<float, float>> hull(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
    hull[k++] = p[i - 1];
  }
  hull.resize(k > 1 ? k - 1 : k);
  std::vector<float> out;
  for (auto& h : hull) out.insert(out.end(), {h.first, y, h.second});
  return out;
}

/// Static colliders shape the mesh; moving things (characters, agents' own bodies) and
/// triggers do not.
bool ShapesTheMesh(const Collider& c) {
  if (c.IsTrigger() || dynamic_cast<const CharacterBody*>(&c)) return false;
  return c.GetEntity().GetComponentInParent<NavigationAgent>() == nullptr;
}

bool Finite(const OrientedBox& b) {
  return b.center.IsFinite() && b.halfExtents.IsFinite() &&
         std::isfinite(b.rotation.x + b.rotation.y + b.rotation.z + b.rotation.w);
}

dtCrowdAgentParams ParamsOf(const NavigationAgent& a) {
  dtCrowdAgentParams p{};
  auto positive = [](float v, float fallback) { return std::isfinite(v) && v > 0.f ? v : fallback; };
  auto nonNegative = [](float v) { return std::isfinite(v) && v > 0.f ? v : 0.f; };
  p.radius = std::min(positive(a.Radius(), 0.5f), kMaxAgentRadius);
  p.height = positive(a.Height(), 2.f);
  p.maxAcceleration = nonNegative(a.Acceleration());
  p.maxSpeed = nonNegative(a.Speed());
  p.collisionQueryRange = p.radius * 12.f;
  p.pathOptimizationRange = p.radius * 30.f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.separationWeight = 2.f;
  return p;
}

Vector3 ToVector(const float* v) { return {v[0], v[1], v[2]}; }

/// Length of the agent's remaining path when its corner list reaches the end; -1 otherwise.
float RemainingWhenNearEnd(const dtCrowdAgent& ag) {
  if (ag.ncorners == 0 || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return -1.f;
  float total = 0;
  Vector3 at = ToVector(ag.npos);
  for (int i = 0; i < ag.ncorners; ++i) {
    Vector3 c = ToVector(&ag.cornerVerts[i * 3]);
    total += Vector3::Distance(Vector3{at.x, 0, at.z}, Vector3{c.x, 0, c.z});
    at = c;
  }
  return total;
}

}  // namespace

void NavigationMesh::NavMeshDeleter::operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
void NavigationMesh::QueryDeleter::operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
void NavigationMesh::CrowdDeleter::operator()(dtCrowd* c) const { dtFreeCrowd(c); }

NavigationMesh::NavigationMesh(World& world) : world_(world) {
  world_.AddHook(LoopHook::AfterSceneChange, [this] { dirty_ = true; });
  world_.AddHook(LoopHook::BeforeFixedTick, [this] { Step(world_.GetTime().fixedDeltaTime); });
}

NavigationMesh::~NavigationMesh() {
  for (NavigationAgent* a : agents_) {
    a->mesh_ = nullptr;
    a->crowdIndex_ = -1;
  }
}

void NavigationMesh::SetSettings(const NavigationSettings& settings) {
  settings_ = settings;
  dirty_ = true;
}

bool NavigationMesh::Rebuild() {
  dirty_ = false;
  for (NavigationAgent* a : agents_) a->crowdIndex_ = -1;  // the old crowd goes with the old mesh
  crowd_.reset();
  query_.reset();
  navMesh_.reset();
  auto begin = std::chrono::steady_clock::now();
  bool built = Build();
  lastBuildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  if (!built) {
    crowd_.reset();
    query_.reset();
    navMesh_.reset();
  }
  for (NavigationAgent* a : agents_) {
    a->velocity_ = Vector3::Zero();
    AddToCrowd(*a);
    if (a->hasPath_ && !(a->crowdIndex_ >= 0 && RequestMove(*a, a->destination_))) a->hasPath_ = false;
  }
  return built;
}

void NavigationMesh::EnsureBuilt() {
  if (dirty_) Rebuild();
}

bool NavigationMesh::Build() {
  const NavigationSettings& s = settings_;
  if (!(s.cellSize > 0.f) || !(s.cellHeight > 0.f)) return false;
  PhysicsWorld& physics = world_.Service<PhysicsWorld>();
  physics.SyncTransforms();

  Triangles mesh;
  std::vector<OrientedBox> boxes;
  // The physics world keeps no order; the mesh is built in the order colliders joined.
  std::vector<Collider*> colliders(physics.Colliders().begin(), physics.Colliders().end());
  std::sort(colliders.begin(), colliders.end(),
            [](const Collider* a, const Collider* b) { return a->RegistrationSerial() < b->RegistrationSerial(); });
  for (Collider* c : colliders) {
    if (!ShapesTheMesh(*c)) continue;
    OrientedBox b = c->WorldBox();
    if (Finite(b)) boxes.push_back(b);
  }
  if (boxes.empty()) return false;
  std::vector<std::array<Vector3, 8>> corners;
  float lowestTop = INFINITY;
  for (auto& b : boxes) {
    corners.push_back(Corners(b));
    float top = -INFINITY;
    for (auto& v : corners.back()) top = std::max(top, v.y);
    lowestTop = std::min(lowestTop, top);
  }
  std::vector<Obstacle> obstacles;
  for (auto& c : corners) {
    AddBox(mesh, c);
    float lo = INFINITY, hi = -INFINITY;
    for (auto& v : c) lo = std::min(lo, v.y), hi = std::max(hi, v.y);
    if (hi > lowestTop + s.agentClimb) obstacles.push_back({Footprint(c, lo), lo, hi});
  }

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlopeDegrees;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6.f;
  cfg.detailSampleMaxError = cfg.ch;
  int nverts = static_cast<int>(mesh.verts.size() / 3), ntris = static_cast<int>(mesh.tris.size() / 3);
  rcCalcBounds(mesh.verts.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // A single tile: the battlefields are small. Refuse worlds that would not fit one.
  if (cfg.width <= 0 || cfg.height <= 0 || static_cast<int64_t>(cfg.width) * cfg.height > 4000 * 4000) {
    Log::Error("Navigation mesh: the static colliders span too large an area ({} x {} cells)", cfg.width, cfg.height);
    return false;
  }

  rcContext ctx(false);
  std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> hf(rcAllocHeightfield(), rcFreeHeightField);
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return false;
  std::vector<unsigned char> areas(ntris, 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, mesh.verts.data(), nverts, mesh.tris.data(), ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, mesh.verts.data(), nverts, mesh.tris.data(), areas.data(), ntris, *hf, cfg.walkableClimb))
    return false;
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

  std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> chf(rcAllocCompactHeightfield(),
                                                                             rcFreeCompactHeightfield);
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return false;
  hf.reset();
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
  // Recast sees closed boxes as hollow shells: their tops and insides come out walkable.
  // Blank each obstacle's whole footprint; the erosion above already kept the agent radius
  // clear around it.
  for (auto& o : obstacles)
    rcMarkConvexPolyArea(&ctx, o.footprint.data(), static_cast<int>(o.footprint.size() / 3), o.bottom - s.agentClimb,
                         o.top + s.agentHeight, RC_NULL_AREA, *chf);
  if (!rcBuildDistanceField(&ctx, *chf)) return false;
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

  std::unique_ptr<rcContourSet, void (*)(rcContourSet*)> cset(rcAllocContourSet(), rcFreeContourSet);
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
  std::unique_ptr<rcPolyMesh, void (*)(rcPolyMesh*)> pmesh(rcAllocPolyMesh(), rcFreePolyMesh);
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
  std::unique_ptr<rcPolyMeshDetail, void (*)(rcPolyMeshDetail*)> dmesh(rcAllocPolyMeshDetail(), rcFreePolyMeshDetail);
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return false;
  if (pmesh->npolys == 0) return false;
  if (pmesh->nverts >= 0xffff) {
    Log::Error("Navigation mesh: too many vertices for one tile ({})", pmesh->nverts);
    return false;
  }
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return false;
  navMesh_.reset(dtAllocNavMesh());
  if (!navMesh_ || dtStatusFailed(navMesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
    if (!navMesh_) dtFree(data);
    return false;
  }
  query_.reset(dtAllocNavMeshQuery());
  if (!query_ || dtStatusFailed(query_->init(navMesh_.get(), kMaxQueryNodes))) return false;
  crowd_.reset(dtAllocCrowd());
  if (!crowd_ || !crowd_->init(std::max(s.maxAgents, 1), kMaxAgentRadius, navMesh_.get())) return false;
  // Medium-quality avoidance sampling: the finest setting makes the whole crowd step ~40% dearer
  // for steering differences no one can see in a battle of a few dozen units.
  dtObstacleAvoidanceParams avoidance = *crowd_->getObstacleAvoidanceParams(0);
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  crowd_->setObstacleAvoidanceParams(0, &avoidance);
  return true;
}

bool NavigationMesh::SamplePosition(Vector3 point, Vector3& onMesh) {
  EnsureBuilt();
  if (!query_ || !point.IsFinite()) return false;
  dtQueryFilter filter;
  float p[3] = {point.x, point.y, point.z}, ext[3] = {settings_.searchExtents.x, settings_.searchExtents.y,
                                                      settings_.searchExtents.z};
  float nearest[3];
  dtPolyRef ref = 0;
  if (dtStatusFailed(query_->findNearestPoly(p, ext, &filter, &ref, nearest)) || !ref) return false;
  onMesh = ToVector(nearest);
  return true;
}

void NavigationMesh::Register(NavigationAgent& agent) {
  agent.mesh_ = this;
  agents_.push_back(&agent);
  EnsureBuilt();
  AddToCrowd(agent);
}

void NavigationMesh::Unregister(NavigationAgent& agent) {
  RemoveFromCrowd(agent);
  std::erase(agents_, &agent);
  agent.mesh_ = nullptr;
}

void NavigationMesh::AddToCrowd(NavigationAgent& agent) {
  if (!crowd_ || agent.crowdIndex_ >= 0) return;
  Vector3 p = agent.GetEntity().Position();
  if (!p.IsFinite()) return;
  dtCrowdAgentParams params = ParamsOf(agent);
  float pos[3] = {p.x, p.y, p.z};
  int index = crowd_->addAgent(pos, &params);
  if (index < 0) {
    Log::Error("Navigation: the crowd is full ({} agents)", settings_.maxAgents);
    return;
  }
  agent.crowdIndex_ = index;
  agent.lastWritten_ = p;
  const dtCrowdAgent* ag = crowd_->getAgent(index);
  if (ag->state == DT_CROWDAGENT_STATE_INVALID) return;
  // Start exactly on the mesh.
  agent.lastWritten_ = ToVector(ag->npos);
  agent.GetEntity().SetPosition(agent.lastWritten_);
}

void NavigationMesh::RemoveFromCrowd(NavigationAgent& agent) {
  if (crowd_ && agent.crowdIndex_ >= 0) crowd_->removeAgent(agent.crowdIndex_);
  agent.crowdIndex_ = -1;
  agent.velocity_ = Vector3::Zero();
}

void NavigationMesh::ApplyParameters(NavigationAgent& agent) {
  if (!crowd_ || agent.crowdIndex_ < 0) return;
  dtCrowdAgentParams params = ParamsOf(agent);
  crowd_->updateAgentParameters(agent.crowdIndex_, &params);
}

bool NavigationMesh::RequestMove(NavigationAgent& agent, Vector3 destination) {
  if (!crowd_ || !query_ || agent.crowdIndex_ < 0 || !destination.IsFinite()) return false;
  const dtCrowdAgent* ag = crowd_->getAgent(agent.crowdIndex_);
  if (ag->state == DT_CROWDAGENT_STATE_INVALID) return false;
  const dtQueryFilter* filter = crowd_->getFilter(ag->params.queryFilterType);
  float p[3] = {destination.x, destination.y, destination.z};
  float ext[3] = {settings_.searchExtents.x, settings_.searchExtents.y, settings_.searchExtents.z};
  float nearest[3];
  dtPolyRef ref = 0;
  if (dtStatusFailed(query_->findNearestPoly(p, ext, filter, &ref, nearest)) || !ref) return false;
  if (!crowd_->requestMoveTarget(agent.crowdIndex_, ref, nearest)) return false;
  agent.destination_ = ToVector(nearest);
  agent.arrived_ = false;
  return true;
}

bool NavigationMesh::OnMesh(const NavigationAgent& agent) const {
  return crowd_ && agent.crowdIndex_ >= 0 && crowd_->getAgent(agent.crowdIndex_)->state != DT_CROWDAGENT_STATE_INVALID;
}

void NavigationMesh::StopAgent(NavigationAgent& agent) {
  agent.velocity_ = Vector3::Zero();
  if (!crowd_ || agent.crowdIndex_ < 0) return;
  crowd_->resetMoveTarget(agent.crowdIndex_);
  dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowdIndex_);
  for (int i = 0; i < 3; ++i) ag->vel[i] = ag->dvel[i] = ag->nvel[i] = 0.f;
}

void NavigationMesh::Step(float dt) {
  EnsureBuilt();
  if (!crowd_ || !(dt > 0.f)) return;
  // Entities moved by someone else since the last step are placed anew where they now stand.
  for (NavigationAgent* a : agents_) {
    Vector3 p = a->GetEntity().Position();
    if (a->crowdIndex_ >= 0 && p == a->lastWritten_) continue;
    RemoveFromCrowd(*a);
    AddToCrowd(*a);
    if (a->hasPath_ && !a->arrived_ && !RequestMove(*a, a->destination_)) a->hasPath_ = false;
  }
  crowd_->update(dt, nullptr);
  for (NavigationAgent* a : agents_) {
    if (a->crowdIndex_ < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowdIndex_);
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) continue;
    Entity& e = a->GetEntity();
    a->velocity_ = ToVector(ag->vel);
    a->lastWritten_ = ToVector(ag->npos);
    e.SetPosition(a->lastWritten_);
    if (a->hasPath_ && !a->arrived_) {
      float left = RemainingWhenNearEnd(*ag);
      if (left >= 0.f && left <= std::max(a->stoppingDistance_, kArrivalTolerance)) {
        a->arrived_ = true;
        StopAgent(*a);
      }
    }
    Vector3 flat{a->velocity_.x, 0, a->velocity_.z};
    if (a->updateRotation_ && flat.SqrMagnitude() > 1e-6f && std::isfinite(a->angularSpeed_)) {
      Quaternion goal = Quaternion::LookRotation(flat);
      e.SetRotation(Quaternion::RotateTowards(e.Rotation(), goal, std::max(a->angularSpeed_, 0.f) * dt));
    }
  }
}

}  // namespace platform
