/*
 * Passes an agent's destinations and tuning values to the navigation mesh, which sets mesh_ on
 * activation and clears it on deactivation; outside that span setters only store values and
 * SetDestination fails.
 */
#include "platform/navigation/NavigationAgent.h"

#include "platform/core/World.h"
#include "platform/navigation/NavigationMesh.h"

namespace platform {

bool NavigationAgent::SetDestination(Vector3 destination) {
  if (!mesh_) return false;
  mesh_->EnsureBuilt();
  if (!mesh_->RequestMove(*this, destination)) return false;
  // Set only after RequestMove, which reads the old flag to decide whether the current path's end
  // can simply be shifted.
  hasPath_ = true;
  return true;
}

void NavigationAgent::ResetPath() {
  hasPath_ = false;
  arrived_ = false;
  if (mesh_) mesh_->StopAgent(*this);
}

bool NavigationAgent::IsOnMesh() const { return mesh_ && mesh_->OnMesh(*this); }

void NavigationAgent::SetSpeed(float speed) {
  speed_ = speed;
  ParametersChanged();
}

void NavigationAgent::SetAcceleration(float acceleration) {
  acceleration_ = acceleration;
  ParametersChanged();
}

void NavigationAgent::SetRadius(float radius) {
  radius_ = radius;
  ParametersChanged();
}

void NavigationAgent::SetHeight(float height) {
  height_ = height;
  ParametersChanged();
}

void NavigationAgent::ParametersChanged() {
  // Unregistered agents lose nothing here: joining the crowd reads these fields afresh.
  if (mesh_) mesh_->ApplyParameters(*this);
}

void NavigationAgent::OnActivate() { GetWorld().Service<NavigationMesh>().Register(*this); }

void NavigationAgent::OnDeactivate() {
  // A disabled agent stands where it is and forgets where it was going.
  hasPath_ = false;
  arrived_ = false;
  if (mesh_) mesh_->Unregister(*this);
  velocity_ = Vector3::Zero();
}

void NavigationAgent::OnDestroy() {
  // Does nothing after OnDeactivate, since Unregister nulls mesh_.
  if (mesh_) mesh_->Unregister(*this);
}

}  // namespace platform
