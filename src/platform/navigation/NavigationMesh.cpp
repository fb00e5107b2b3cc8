#include "platform/navigation/NavigationMesh.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <pthread.h>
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
// Other agents and walls within this many radii are seen by an agent's steering (three metres
// for the usual half-metre radius). The neighbour search is the crowd's largest single cost and
// grows with the square of this range; at twelve radii the crowd step was twice as dear.
constexpr float kCollisionRangeInRadii = 6.f;
// A new destination this close to the current one moves the end of the current path (when
// nothing lies between the two) instead of planning a new path.
constexpr float kNearDestination = 2.f;
// Added to two agents' radii when deciding whether they are on a collision course, so the
// decision made from the last step's positions still holds for this one.
constexpr float kCourseMargin = 0.25f;
// No visibility shortcut each step: on our open battlefields the corridor's corners already are
// the shortest way (the walk came out identical without it) and its ray cast per agent per step
// is not free. The topology pass (one agent per step) still repairs corridors.
constexpr unsigned char kSteeringFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;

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
  if (c.IsTrigger() || c.As<CharacterBody>()) return false;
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
  p.collisionQueryRange = p.radius * kCollisionRangeInRadii;
  p.pathOptimizationRange = p.radius * 30.f;
  p.updateFlags = kSteeringFlags;  // avoidance is switched per step (ChooseAvoidance)
  p.obstacleAvoidanceType = 0;
  p.separationWeight = 2.f;
  return p;
}

Vector3 ToVector(const float* v) { return {v[0], v[1], v[2]}; }

/// `facing` turned toward the horizontal direction `flat` by at most `maxDegrees`. Agents stand
/// upright, so this is a turn about the vertical: done on yaw angles, it gives what
/// Quaternion::RotateTowards(facing, LookRotation(flat)) gives without the general slerp (a
/// tilted rotation still takes that path and comes out level). False when already facing
/// `flat` to within a hundredth of a degree.
bool TurnToward(Quaternion facing, Vector3 flat, float maxDegrees, Quaternion& out) {
  constexpr float kDegrees = 57.2957795f, kPi = 3.14159265f;
  if (std::fabs(facing.x) > 1e-6f || std::fabs(facing.z) > 1e-6f) {
    out = Quaternion::RotateTowards(facing, Quaternion::LookRotation(flat), maxDegrees);
    return true;
  }
  // A turn by t about y is (0, sin t/2, 0, cos t/2) and takes forward (0, 0, 1) to (sin t, 0, cos t).
  float yaw = 2.f * std::atan2(facing.y, facing.w), goal = std::atan2(flat.x, flat.z);
  float delta = std::remainder(goal - yaw, 2.f * kPi);
  if (std::fabs(delta) < 1.7e-4f) return false;
  float step = maxDegrees / kDegrees;
  float to = std::fabs(delta) <= step ? goal : yaw + std::copysign(step, delta);
  out = {0.f, std::sin(0.5f * to), 0.f, std::cos(0.5f * to)};
  return true;
}

float FlatDistance(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

/// Whether `a`, keeping its desired velocity, would touch `b` within `horizon` seconds, judged
/// the way the crowd's avoidance judges a candidate velocity (each side takes half the evasion).
/// When no neighbour is on such a course, avoidance sampling would pick the desired velocity
/// anyway, so it is skipped.
bool OnCollisionCourse(const dtCrowdAgent& a, const dtCrowdAgent& b, float horizon) {
  float sx = b.npos[0] - a.npos[0], sz = b.npos[2] - a.npos[2];
  float r = a.params.radius + b.params.radius + kCourseMargin;
  float c = sx * sx + sz * sz - r * r;
  if (c < 0.f) return true;
  float vx = 2.f * a.dvel[0] - a.vel[0] - b.vel[0], vz = 2.f * a.dvel[2] - a.vel[2] - b.vel[2];
  float vv = vx * vx + vz * vz;
  float closing = vx * sx + vz * sz;
  if (vv < 1e-6f || closing <= 0.f) return false;
  float d = closing * closing - vv * c;
  return d >= 0.f && (closing - std::sqrt(d)) < horizon * vv;
}

/// The mesh point nearest `p` within the search extents. Most points asked for lie on the mesh
/// (destinations, mostly): a narrow column around the point finds those for a fraction of the
/// cost of the full box. A polygon right under or over the point within a climb plus a cell is
/// nearer than anything outside the column, so the answer is the one the full box would give.
bool FindNearest(const dtNavMeshQuery& query, const NavigationSettings& s, const dtQueryFilter& filter, const float* p,
                 dtPolyRef& ref, float* nearest) {
  const float column[3] = {0.2f, s.searchExtents.y, 0.2f};
  ref = 0;
  if (dtStatusSucceed(query.findNearestPoly(p, column, &filter, &ref, nearest)) && ref && nearest[0] == p[0] &&
      nearest[2] == p[2] && std::fabs(nearest[1] - p[1]) < s.agentClimb + 0.2f)
    return true;
  const float box[3] = {s.searchExtents.x, s.searchExtents.y, s.searchExtents.z};
  ref = 0;
  return dtStatusSucceed(query.findNearestPoly(p, box, &filter, &ref, nearest)) && ref;
}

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
  hooks_[0] = world_.AddHook(LoopHook::AfterSceneChange, [this] { dirty_ = true; });
  hooks_[1] = world_.AddHook(LoopHook::BeforeFixedTick, [this] {
    Step(world_.GetTime().fixedDeltaTime);
    steppedThisFrame_ = true;
  });
  // The frame's fixed ticks are over: the next step's planning overlaps the rest of the frame.
  hooks_[2] = world_.AddHook(LoopHook::BeforeFrameTick, [this] {
    if (steppedThisFrame_) Launch(world_.GetTime().fixedDeltaTime);
    steppedThisFrame_ = false;
  });
}

NavigationMesh::~NavigationMesh() {
  Finish();
  if (worker_.joinable()) {
    quit_ = true;
    start_.release();
    worker_.join();
  }
  for (HookHandle h : hooks_) world_.RemoveHook(h);
  for (NavigationAgent* a : agents_) {
    a->mesh_ = nullptr;
    a->registryIndex_ = a->crowdIndex_ = -1;
    a->onMesh_ = a->parked_ = false;
  }
}

void NavigationMesh::SetSettings(const NavigationSettings& settings) {
  settings_ = settings;
  dirty_ = true;
}

bool NavigationMesh::Rebuild() {
  Finish();
  resultReady_ = false;  // planned on the old crowd
  dirty_ = false;
  for (NavigationAgent* a : agents_) {  // the old crowd goes with the old mesh
    a->crowdIndex_ = -1;
    a->onMesh_ = a->parked_ = false;
  }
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
  // Removals reorder the list; re-add in registration order so the new crowd's layout (and with
  // it the order the crowd resolves agents in) depends only on who is registered.
  std::sort(agents_.begin(), agents_.end(), [](auto* a, auto* b) { return a->serial_ < b->serial_; });
  for (size_t i = 0; i < agents_.size(); ++i) agents_[i]->registryIndex_ = static_cast<int>(i);
  for (NavigationAgent* a : agents_) {
    a->velocity_ = Vector3::Zero();
    AddToCrowd(*a);
    if (a->hasPath_ && !RequestMove(*a, a->destination_)) a->hasPath_ = false;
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
  // Coarse avoidance sampling: one ring of seven directions, no refinement (8 candidate
  // velocities per agent instead of 22 at 5/2/2). With a thousand agents on 100 x 100 m and the
  // settings above, the walk kept its mean speed (2.61 m/s against 2.57) and far fewer agents
  // overlapped; the unrefined pattern swerves in steps of about 50 degrees, which only agents
  // about to collide do.
  dtObstacleAvoidanceParams avoidance = *crowd_->getObstacleAvoidanceParams(0);
  avoidance.adaptiveDivs = 7;
  avoidance.adaptiveRings = 1;
  avoidance.adaptiveDepth = 1;
  crowd_->setObstacleAvoidanceParams(0, &avoidance);
  return true;
}

bool NavigationMesh::SamplePosition(Vector3 point, Vector3& onMesh) {
  EnsureBuilt();
  if (!query_ || !point.IsFinite()) return false;
  dtQueryFilter filter;
  float p[3] = {point.x, point.y, point.z};
  float nearest[3];
  dtPolyRef ref = 0;
  if (!FindNearest(*query_, settings_, filter, p, ref, nearest)) return false;
  onMesh = ToVector(nearest);
  return true;
}

void NavigationMesh::Register(NavigationAgent& agent) {
  agent.mesh_ = this;
  agent.serial_ = nextSerial_++;
  agent.registryIndex_ = static_cast<int>(agents_.size());
  agents_.push_back(&agent);
  EnsureBuilt();
  AddToCrowd(agent);
}

void NavigationMesh::Unregister(NavigationAgent& agent) {
  RemoveFromCrowd(agent);
  int i = agent.registryIndex_;
  if (i >= 0 && i < static_cast<int>(agents_.size()) && agents_[i] == &agent) {
    agents_[i] = agents_.back();
    agents_[i]->registryIndex_ = i;
    agents_.pop_back();
  }
  agent.registryIndex_ = -1;
  agent.mesh_ = nullptr;
}

void NavigationMesh::AddToCrowd(NavigationAgent& agent) {
  if (!crowd_ || agent.crowdIndex_ >= 0) return;
  Finish();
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
  agent.parked_ = false;
  const dtCrowdAgent* ag = crowd_->getAgent(index);
  agent.onMesh_ = ag->state != DT_CROWDAGENT_STATE_INVALID;
  if (!agent.onMesh_) return;
  // Start exactly on the mesh, standing until sent somewhere.
  agent.lastWritten_ = ToVector(ag->npos);
  agent.GetEntity().SetPosition(agent.lastWritten_);
  Park(agent);
}

void NavigationMesh::RemoveFromCrowd(NavigationAgent& agent) {
  Finish();
  if (crowd_ && agent.crowdIndex_ >= 0) crowd_->removeAgent(agent.crowdIndex_);
  agent.crowdIndex_ = -1;
  agent.onMesh_ = agent.parked_ = false;
  agent.velocity_ = Vector3::Zero();
}

void NavigationMesh::Park(NavigationAgent& agent) {
  if (!crowd_ || agent.crowdIndex_ < 0 || !agent.onMesh_) return;
  Finish();
  crowd_->resetMoveTarget(agent.crowdIndex_);
  dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowdIndex_);
  for (int i = 0; i < 3; ++i) ag->vel[i] = ag->dvel[i] = ag->nvel[i] = 0.f;
  ag->desiredSpeed = 0.f;
  ag->nneis = 0;
  ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
  // The crowd skips every step for an agent it cannot place, yet still enters it in its
  // proximity grid: walkers see a parked agent as a still obstacle and steer round it, and the
  // parked agent costs one grid entry instead of a neighbour search, a steering plan and a move.
  ag->state = DT_CROWDAGENT_STATE_INVALID;
  agent.parked_ = true;
}

void NavigationMesh::Unpark(NavigationAgent& agent) {
  if (!agent.parked_) return;
  Finish();
  crowd_->getEditableAgent(agent.crowdIndex_)->state = DT_CROWDAGENT_STATE_WALKING;
  agent.parked_ = false;
}

void NavigationMesh::ApplyParameters(NavigationAgent& agent) {
  if (!crowd_ || agent.crowdIndex_ < 0) return;
  Finish();
  dtCrowdAgentParams params = ParamsOf(agent);
  crowd_->updateAgentParameters(agent.crowdIndex_, &params);
}

bool NavigationMesh::RequestMove(NavigationAgent& agent, Vector3 destination) {
  if (!crowd_ || !query_ || agent.crowdIndex_ < 0 || !agent.onMesh_ || !destination.IsFinite()) return false;
  Finish();
  const dtCrowdAgent* ag = crowd_->getAgent(agent.crowdIndex_);
  const dtQueryFilter* filter = crowd_->getFilter(ag->params.queryFilterType);
  float p[3] = {destination.x, destination.y, destination.z};
  float nearest[3];
  dtPolyRef ref = 0;
  if (!FindNearest(*query_, settings_, *filter, p, ref, nearest)) return false;
  if (!(agent.hasPath_ && !agent.arrived_ && MoveTargetNear(agent, nearest))) {
    Unpark(agent);
    if (!crowd_->requestMoveTarget(agent.crowdIndex_, ref, nearest)) return false;
    ++pathPlans_;
  }
  agent.destination_ = ToVector(nearest);
  agent.arrived_ = false;
  return true;
}

bool NavigationMesh::MoveTargetNear(NavigationAgent& agent, const float* target) {
  dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowdIndex_);
  // Only a settled, complete path is moved; a plan still in progress would overwrite it.
  if (agent.parked_ || ag->state != DT_CROWDAGENT_STATE_WALKING || ag->targetState != DT_CROWDAGENT_TARGET_VALID ||
      ag->partial || FlatDistance(ag->targetPos, target) > kNearDestination)
    return false;
  if (!ag->corridor.moveTargetPosition(target, query_.get(), crowd_->getFilter(ag->params.queryFilterType)))
    return false;
  // Something stood between the old end and the new one: the full plan replaces the corridor.
  if (FlatDistance(ag->corridor.getTarget(), target) > 0.01f) return false;
  // The crowd re-plans toward its own copy of the target, so it follows the corridor's end.
  ag->targetRef = ag->corridor.getLastPoly();
  for (int i = 0; i < 3; ++i) ag->targetPos[i] = target[i];
  return true;
}

bool NavigationMesh::OnMesh(const NavigationAgent& agent) const {
  return crowd_ && agent.crowdIndex_ >= 0 && agent.onMesh_;
}

void NavigationMesh::StopAgent(NavigationAgent& agent) {
  agent.velocity_ = Vector3::Zero();
  Park(agent);
}

void NavigationMesh::ChooseAvoidance() {
  const float horizon = crowd_->getObstacleAvoidanceParams(0)->horizTime;
  for (NavigationAgent* a : agents_) {
    if (a->crowdIndex_ < 0 || a->parked_ || !a->onMesh_) continue;
    dtCrowdAgent* ag = crowd_->getEditableAgent(a->crowdIndex_);
    bool onCourse = false;
    for (int j = 0; j < ag->nneis && !onCourse; ++j)
      onCourse = OnCollisionCourse(*ag, *crowd_->getAgent(ag->neis[j].idx), horizon);
    ag->params.updateFlags = onCourse ? (kSteeringFlags | DT_CROWD_OBSTACLE_AVOIDANCE) : kSteeringFlags;
  }
}

void NavigationMesh::Step(float dt) {
  Finish();
  if (resultReady_) {
    resultReady_ = false;
    WriteBack(dt);
    return;
  }
  EnsureBuilt();
  if (!crowd_ || !(dt > 0.f)) return;
  Prepare();
  Update(dt);
  WriteBack(dt);
}

void NavigationMesh::Prepare() {
  // Entities moved by someone else since the last step are placed anew where they now stand.
  for (NavigationAgent* a : agents_) {
    Vector3 p = a->GetEntity().Position();
    if (a->crowdIndex_ >= 0 && p == a->lastWritten_) continue;
    RemoveFromCrowd(*a);
    AddToCrowd(*a);
    if (a->hasPath_ && !a->arrived_ && !RequestMove(*a, a->destination_)) a->hasPath_ = false;
  }
  ChooseAvoidance();
}

void NavigationMesh::Update(float dt) {
  const auto begin = std::chrono::steady_clock::now();
  crowd_->update(dt, nullptr);
  lastUpdateMs_.store(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count(),
                      std::memory_order_relaxed);
}

void NavigationMesh::Launch(float dt) {
  Finish();
  EnsureBuilt();
  if (resultReady_ || !crowd_ || !(dt > 0.f)) return;
  Prepare();
  if (!worker_.joinable()) {
    worker_ = std::thread([this] { WorkerLoop(); });
    pthread_setname_np(worker_.native_handle(), "crowd");  // so profilers and debuggers tell it apart
  }
  launchedDt_ = dt;
  inFlight_ = true;
  start_.release();
}

void NavigationMesh::Finish() {
  if (!inFlight_) return;
  done_.acquire();
  inFlight_ = false;
  resultReady_ = true;
}

void NavigationMesh::WorkerLoop() {
  for (;;) {
    start_.acquire();
    if (quit_) return;
    Update(launchedDt_);
    done_.release();
  }
}

void NavigationMesh::WriteBack(float dt) {
  for (NavigationAgent* a : agents_) {
    if (a->crowdIndex_ < 0 || a->parked_ || !a->onMesh_) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowdIndex_);
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {  // the crowd lost it off the mesh
      a->onMesh_ = false;
      a->velocity_ = Vector3::Zero();
      continue;
    }
    Entity& e = a->GetEntity();
    // Moved by someone else while the worker planned: that move wins, and the next step
    // places the agent anew.
    if (e.Position() != a->lastWritten_) continue;
    a->velocity_ = ToVector(ag->vel);
    Vector3 at = ToVector(ag->npos);
    bool moved = at != a->lastWritten_;
    a->lastWritten_ = at;
    if (a->hasPath_ && !a->arrived_) {
      float left = RemainingWhenNearEnd(*ag);
      if (left >= 0.f && left <= std::max(a->stoppingDistance_, kArrivalTolerance)) {
        a->arrived_ = true;
        StopAgent(*a);
      }
    }
    Vector3 flat{a->velocity_.x, 0, a->velocity_.z};
    Quaternion turned;
    if (a->updateRotation_ && flat.SqrMagnitude() > 1e-6f && std::isfinite(a->angularSpeed_) &&
        TurnToward(e.Rotation(), flat, std::max(a->angularSpeed_, 0.f) * dt, turned)) {
      e.SetPositionAndRotation(at, turned);
    } else if (moved) {
      e.SetPosition(at);
    }
  }
}

}  // namespace platform
