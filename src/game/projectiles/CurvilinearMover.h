#pragma once
// Carries its entity from where it stands to a point, or to a moving entity, in a given time,
// along a curved path: a straight line from start to goal walked by the main curve (progress
// over normalised time), bent sideways and upwards by two offset curves (offset over progress)
// picked at random per move from two lists. Every offset curve is pinned to 0 at both ends and
// the main curve to 0 and 1, so a path leaves exactly from the start and ends on the goal.
//
// The setting `updateType` picks the one tick that moves it; only that tick is subscribed.
// Where content leaves a piece out, a move still ends on its goal: no main curve walks the
// line evenly (progress = time), an empty list or an entry without a curve bends nothing.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/core/Event.h"
#include "platform/math/AnimationCurve.h"
#include "platform/math/Vector.h"

namespace Kelmont {

class CurvilinearMover : public platform::Component {
 public:
  enum class UpdateType : int { Normal = 0, Late = 1, Fixed = 2 };

  /// One candidate offset curve and the scale of its offset in world units.
  class Curvature {
   public:
    const std::optional<platform::AnimationCurve>& AnimationCurve() const { return animationCurve; }
    float CurveMultiplier() const { return curveMultiplier; }

    template <class V> void Describe(V& v) {
      v("animationCurve", animationCurve);
      v("curveMultiplier", curveMultiplier);
    }

   private:
    friend class CurvilinearMover;
    std::optional<platform::AnimationCurve> animationCurve;
    float curveMultiplier = 0;
  };

  /// Follows `target` (which must exist): the goal is its position on every step.
  void Move(platform::Entity& target, float duration, std::function<void()> onComplete,
            std::optional<float> curveMultiplierX = {}, std::optional<float> curveMultiplierY = {});
  /// Goes to a fixed point. A move already running is replaced without its callback.
  void Move(platform::Vector3 targetPosition, float duration, std::function<void()> onComplete,
            std::optional<float> curveMultiplierX = {}, std::optional<float> curveMultiplierY = {});
  /// Drops the running move where it stands, without its callback (as a deactivation does).
  void Stop();

  /// Raised just before each change of position: (position now, position about to be taken).
  platform::Event<platform::Vector3, platform::Vector3> onBeforeChangingPosition;

  platform::Entity& Movable() const { return GetEntity(); }
  /// The goal seen level from the start unless curvature is local (see the offset frame).
  platform::Vector3 PositionForLooking() const;
  /// Real seconds when unscaled, else game seconds (a fixed tick's own time inside one).
  double CurrentTime() const;
  bool MovementInProgress() const { return movementInProgress; }
  platform::Entity* DirectionAnchor() const { return directionAnchor.Get(); }
  float CurveMultiplierX() const { return curveMultiplierX; }
  float CurveMultiplierY() const { return curveMultiplierY; }
  platform::Vector3 TargetPosition() const { return targetPosition; }

  UpdateType GetUpdateType() const { return updateType; }
  void SetUpdateType(UpdateType type);
  const std::optional<platform::AnimationCurve>& MainCurve() const { return mainCurve; }
  const std::vector<Curvature>& CurvaturesInX() const { return curvaturesInX; }
  const std::vector<Curvature>& CurvaturesInY() const { return curvaturesInY; }

  template <class V> void Describe(V& v) {
    v("updateType", updateType, {{"Normal", UpdateType::Normal}, {"Late", UpdateType::Late}, {"Fixed", UpdateType::Fixed}});
    v("unscaledTime", unscaledTime);
    v("curvatureInLocal", curvatureInLocal);
    v("lookForward", lookForward);
    v("mainCurve", mainCurve);
    v("curvaturesInX", curvaturesInX);
    v("curvaturesInY", curvaturesInY);
  }

  void OnCreate() override;
  void OnDeactivate() override;
  void OnFrameTick() override;
  void OnLateTick() override;
  void OnFixedTick() override;

 private:
  static constexpr float kArrivalSqrDistance = 9.9999994e-11f;
  static constexpr int kNone = -1;

  void MoveTo(platform::Vector3 targetPosition, float duration, std::function<void()> onComplete,
              std::optional<float> multiplierX, std::optional<float> multiplierY);
  void SelectTick();
  void StabilizeCurves();
  static int Pick(const std::vector<Curvature>& list);
  static float Offset(const std::vector<Curvature>& list, int index, float progress);
  void Step();
  void CheckArrival();
  void Complete();
  void ClearMove();

  UpdateType updateType = UpdateType::Normal;
  bool unscaledTime = false;
  bool curvatureInLocal = false;
  bool lookForward = false;
  std::optional<platform::AnimationCurve> mainCurve;
  std::vector<Curvature> curvaturesInX;
  std::vector<Curvature> curvaturesInY;

  platform::Ref<platform::Entity> directionAnchor;
  platform::Ref<platform::Entity> target;
  platform::Vector3 startingPosition;
  platform::Vector3 targetPosition;
  float duration = 0;
  // The picked entries, by index into the lists: the lists are the curves, no copies kept.
  int curveInX = kNone;
  int curveInY = kNone;
  float curveMultiplierX = 0;
  float curveMultiplierY = 0;
  std::optional<double> movementStartTime;
  bool movementInProgress = false;
  // The offset frame of the last step and the view it was made for (NaN: none yet).
  platform::Vector3 frameView{std::numeric_limits<float>::quiet_NaN(), 0, 0};
  platform::Quaternion frame;
  platform::Vector3 frameRight, frameUp;
  // Counts moves, so a step can tell that a handler of its own event replaced or dropped it.
  uint32_t moveSerial = 0;
  std::function<void()> onComplete;
};

}  // namespace Kelmont
