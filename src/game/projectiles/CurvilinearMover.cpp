#include "game/projectiles/CurvilinearMover.h"

#include <algorithm>

#include "platform/core/Random.h"
#include "platform/core/World.h"

namespace Kelmont {

using platform::AnimationCurve;
using platform::CurveKey;
using platform::Quaternion;
using platform::Vector3;

namespace {

float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

/// Pins the first key to (0, 0) and the last to (1, endValue), tangents as authored.
void PinEnds(AnimationCurve& curve, float endValue) {
  if (curve.Keys().size() < 2) return;
  CurveKey first = curve.Keys().front();
  first.time = 0;
  first.value = 0;
  curve.MoveKey(0, first);
  CurveKey last = curve.Keys().back();
  last.time = 1;
  last.value = endValue;
  curve.MoveKey(curve.Keys().size() - 1, last);
}

}  // namespace

void CurvilinearMover::OnCreate() { SelectTick(); }

void CurvilinearMover::SetUpdateType(UpdateType type) {
  updateType = type;
  SelectTick();
}

void CurvilinearMover::SelectTick() {
  switch (updateType) {
    case UpdateType::Late: SelectTicks(1u << platform::kLateTick); break;
    case UpdateType::Fixed: SelectTicks(1u << platform::kFixedTick); break;
    case UpdateType::Normal:
    default: SelectTicks(1u << platform::kFrameTick); break;
  }
}

// SelectTick subscribed only the tick `updateType` names, so each of these runs alone.
void CurvilinearMover::OnFrameTick() { Step(); }
void CurvilinearMover::OnLateTick() { Step(); }
void CurvilinearMover::OnFixedTick() { Step(); }

double CurvilinearMover::CurrentTime() const {
  const platform::Time& time = GetWorld().GetTime();
  if (unscaledTime) return time.realtime;
  return time.inFixedStep ? time.fixedTime : time.time;
}

Vector3 CurvilinearMover::PositionForLooking() const {
  return {targetPosition.x, curvatureInLocal ? targetPosition.y : startingPosition.y, targetPosition.z};
}

void CurvilinearMover::Move(platform::Entity& followed, float seconds, std::function<void()> callback,
                            std::optional<float> multiplierX, std::optional<float> multiplierY) {
  target = platform::Ref<platform::Entity>(&followed);
  MoveTo(followed.Position(), seconds, std::move(callback), multiplierX, multiplierY);
}

void CurvilinearMover::Move(Vector3 goal, float seconds, std::function<void()> callback,
                            std::optional<float> multiplierX, std::optional<float> multiplierY) {
  // A move to a point follows nobody, whatever the move it replaces followed.
  target.Reset();
  MoveTo(goal, seconds, std::move(callback), multiplierX, multiplierY);
}

void CurvilinearMover::MoveTo(Vector3 goal, float seconds, std::function<void()> callback,
                              std::optional<float> multiplierX, std::optional<float> multiplierY) {
  ++moveSerial;
  if (platform::Entity* followed = target.Get()) goal = followed->Position();
  targetPosition = goal;
  duration = seconds;
  onComplete = std::move(callback);
  platform::Entity& movable = Movable();
  startingPosition = movable.Position();

  // Not greater than 0 (NaN included): one jump to the goal, nothing picked or made.
  if (!(duration > 0.f)) {
    onBeforeChangingPosition.Raise(startingPosition, targetPosition);
    movable.SetPosition(targetPosition);
    Complete();
    return;
  }

  StabilizeCurves();
  curveInX = Pick(curvaturesInX);
  curveInY = Pick(curvaturesInY);
  const float authoredX = curveInX == kNone ? 0.f : curvaturesInX[curveInX].curveMultiplier;
  const float authoredY = curveInY == kNone ? 0.f : curvaturesInY[curveInY].curveMultiplier;
  curveMultiplierX = multiplierX.value_or(authoredX);
  curveMultiplierY = multiplierY.value_or(authoredY);

  if (!directionAnchor) {
    platform::Entity* anchor = GetWorld().CreateEntity("DirectionAnchor", &movable);
    directionAnchor = platform::Ref<platform::Entity>(anchor);
  }
  movementStartTime = CurrentTime();
  movementInProgress = true;
}

void CurvilinearMover::Stop() { ClearMove(); }

void CurvilinearMover::StabilizeCurves() {
  if (mainCurve) PinEnds(*mainCurve, 1.f);
  for (Curvature& c : curvaturesInX)
    if (c.animationCurve) PinEnds(*c.animationCurve, 0.f);
  for (Curvature& c : curvaturesInY)
    if (c.animationCurve) PinEnds(*c.animationCurve, 0.f);
}

int CurvilinearMover::Pick(const std::vector<Curvature>& list) {
  if (list.empty()) return kNone;
  return platform::Random::Range(0, static_cast<int>(list.size()));
}

float CurvilinearMover::Offset(const std::vector<Curvature>& list, int index, float progress) {
  if (index == kNone || index >= static_cast<int>(list.size())) return 0.f;
  const auto& curve = list[index].animationCurve;
  return curve ? curve->Evaluate(progress) : 0.f;
}

void CurvilinearMover::Step() {
  if (!movementInProgress) return;
  platform::Entity* anchor = directionAnchor.Get();
  if (!anchor) return CheckArrival();
  if (!movementStartTime) {
    movementStartTime = CurrentTime();
    return;
  }
  if (platform::Entity* followed = target.Get()) targetPosition = followed->Position();
  const Vector3 start = startingPosition;
  const Vector3 goal = targetPosition;

  // The offset frame: forward towards the goal (level unless curvature is local), world up as
  // the hint, so its right axis is always horizontal. The rotation is worked out here and
  // handed to the anchor, rather than read back from it.
  // Worked out again only when the view changes: once per move unless a target moves.
  const Vector3 view = PositionForLooking() - start;
  if (!(view.x == frameView.x && view.y == frameView.y && view.z == frameView.z)) {
    frameView = view;
    frame = Quaternion::LookRotation(view, Vector3::Up());
    frameRight = frame * Vector3::Right();
    frameUp = frame * Vector3::Up();
  }
  anchor->SetPositionAndRotation(start, frame);
  const Vector3 right = frameRight;
  const Vector3 up = frameUp;

  const float tau = Clamp01(static_cast<float>((CurrentTime() - *movementStartTime) / duration));
  const float progress = Clamp01(mainCurve ? mainCurve->Evaluate(tau) : tau);
  const float x = Offset(curvaturesInX, curveInX, progress);
  const float y = Offset(curvaturesInY, curveInY, progress);
  // The last step lands on the goal even when a curve too short to pin ends elsewhere, so
  // every timed move arrives.
  const Vector3 next = tau >= 1.f ? goal
                                  : start + (goal - start) * progress + right * (x * curveMultiplierX) +
                                        up * (y * curveMultiplierY);

  platform::Entity& movable = Movable();
  if (lookForward) movable.LookAt(next, Vector3::Up());
  const uint32_t serial = moveSerial;
  onBeforeChangingPosition.Raise(movable.Position(), next);
  // A handler that dropped or replaced this move (a hit, a relaunch) has the last word.
  if (serial != moveSerial || !movementInProgress) return;
  movable.SetPosition(next);
  CheckArrival();
}

void CurvilinearMover::CheckArrival() {
  if (!directionAnchor || (Movable().Position() - targetPosition).SqrMagnitude() < kArrivalSqrDistance) Complete();
}

void CurvilinearMover::Complete() {
  target.Reset();
  movementStartTime.reset();
  movementInProgress = false;
  // Kept, not cleared: the callback may start the next move at once, and that move's own
  // callback is stored by then.
  if (onComplete) {
    auto callback = onComplete;
    callback();
  }
}

void CurvilinearMover::ClearMove() {
  ++moveSerial;
  target.Reset();
  onComplete = nullptr;
  movementStartTime.reset();
  movementInProgress = false;
}

void CurvilinearMover::OnDeactivate() { ClearMove(); }

}  // namespace Kelmont
