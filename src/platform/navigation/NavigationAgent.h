#pragma once
// An agent that walks its entity over the navigation mesh. While active it is one agent of the
// mesh's crowd: the crowd plans, steers around other agents and writes the entity's position
// each fixed tick. Disabling it stops the entity where it stands.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace platform {

class NavigationMesh;

class NavigationAgent : public Component {
 public:
  /// Sends the agent to the mesh point nearest `destination`. False (and the current path kept)
  /// when the agent is not on the mesh or the point is not near the mesh. A point close to the
  /// current destination moves the end of the current path instead of planning anew.
  bool SetDestination(Vector3 destination);
  /// A destination has been accepted and not reset since.
  bool HasPath() const { return hasPath_; }
  /// Drops the destination; the agent stops at once.
  void ResetPath();
  /// Current velocity in world units per second; zero while disabled or not on the mesh.
  Vector3 Velocity() const { return velocity_; }
  /// Where the current path leads (on the mesh), while HasPath().
  Vector3 Destination() const { return destination_; }
  /// In the crowd, on the mesh.
  bool IsOnMesh() const;

  float Speed() const { return speed_; }
  void SetSpeed(float speed);
  /// Degrees per second at which the agent turns its entity toward its velocity.
  float AngularSpeed() const { return angularSpeed_; }
  void SetAngularSpeed(float degreesPerSecond) { angularSpeed_ = degreesPerSecond; }
  /// Whether the agent turns its entity itself.
  bool UpdateRotation() const { return updateRotation_; }
  void SetUpdateRotation(bool on) { updateRotation_ = on; }
  float Acceleration() const { return acceleration_; }
  void SetAcceleration(float acceleration);
  /// The agent stops once its path has no more than this left.
  float StoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float distance) { stoppingDistance_ = distance; }
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float Height() const { return height_; }
  void SetHeight(float height);

  template <class V> void Describe(V& v) {
    v("speed", speed_);
    v("angularSpeed", angularSpeed_);
    v("acceleration", acceleration_);
    v("stoppingDistance", stoppingDistance_);
    v("radius", radius_);
    v("height", height_);
    v("updateRotation", updateRotation_);
  }

  void OnActivate() override;
  void OnDeactivate() override;
  void OnDestroy() override;

 private:
  friend class NavigationMesh;
  void ParametersChanged();

  float speed_ = 3.5f;
  float angularSpeed_ = 120.f;
  float acceleration_ = 8.f;
  float stoppingDistance_ = 0.f;
  float radius_ = 0.5f;
  float height_ = 2.f;
  bool updateRotation_ = true;

  NavigationMesh* mesh_ = nullptr;  // set while registered
  int registryIndex_ = -1;          // place in the mesh's agent list while registered
  uint64_t serial_ = 0;             // registration order, kept across rebuilds
  int crowdIndex_ = -1;             // -1 while not in the crowd
  bool onMesh_ = false;             // in the crowd and placed on a polygon
  bool parked_ = false;             // standing: the crowd keeps it as an obstacle and skips it
  bool hasPath_ = false;
  bool arrived_ = false;
  Vector3 destination_;
  Vector3 velocity_;
  Vector3 lastWritten_;             // entity position the crowd last wrote; other moves teleport
};

}  // namespace platform
