#include "game/player/Autopilot.h"

#include <limits>

#include "game/ai/Health.h"
#include "game/ai/Interactor.h"
#include "game/ai/Target.h"
#include "game/configuration/Constants.h"
#include "game/flow/LevelManager.h"
#include "game/flow/Popups.h"
#include "game/flow/Shelter.h"
#include "game/player/PlayerMovementController.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSpace.h"
#include "platform/ui/Widgets.h"

namespace Kelmont::Player {
using namespace platform;
using Tuning = AutopilotTuning;

namespace {

Vector2 Ground(Vector3 p) { return {p.x, p.z}; }

/// The centre of the button on the screen; none for a button without a rectangle.
std::optional<Vector2> ScreenCentre(Button& button) {
  UiRect* rect = button.GetComponent<UiRect>();
  if (!rect) return std::nullopt;
  Vector3 corners[4];
  rect->GetWorldCorners(corners);
  const Canvas* canvas = rect->GetCanvas();
  const Camera* camera = canvas ? canvas->EventCamera() : nullptr;
  Vector2 sum;
  for (const Vector3& c : corners) sum += camera ? UiSpace::WorldToScreenPoint(camera, c) : Vector2{c.x, c.y};
  return sum / 4;
}

}  // namespace

AutopilotChoice Decide(const AutopilotView& view) {
  if (view.popup) {
    const bool due = !view.popup->pressed && view.popup->openSeconds >= Tuning::POPUP_DELAY;
    return due ? AutopilotChoice::Press(view.popup->button) : AutopilotChoice::Stay();
  }
  if (!view.playerAlive) return AutopilotChoice::Stay();
  const auto toward = [&](Vector2 place) { return AutopilotChoice::Move((place - view.player).Normalized()); };
  const float fromShelter = view.shelter ? Vector2::Distance(view.player, *view.shelter) : 0;

  if (view.healthShare <= Tuning::HURT_SHARE) {
    if (view.shelter) return fromShelter > Tuning::GUARD_RADIUS ? toward(*view.shelter) : AutopilotChoice::Stay();
    // Nowhere to fall back to: away from the threat.
    if (view.nearestEnemy) return AutopilotChoice::Move((view.player - *view.nearestEnemy).Normalized());
    return AutopilotChoice::Stay();
  }
  if (view.nearestEnemy) {
    if (Vector2::Distance(view.player, *view.nearestEnemy) <= view.range) return AutopilotChoice::Stay();
    const AutopilotChoice chase = toward(*view.nearestEnemy);
    // At the end of the leash the character waits: the enemy comes on, for it or for the
    // shelter, and is met near home.
    if (view.shelter && fromShelter >= Tuning::LEASH && Vector2::Dot(chase.at, view.player - *view.shelter) > 0)
      return AutopilotChoice::Stay();
    return chase;
  }
  if (view.shelter && fromShelter > Tuning::GUARD_RADIUS) return toward(*view.shelter);
  return AutopilotChoice::Stay();
}

Autopilot::Autopilot(World& world) : world_(world) {}
Autopilot::~Autopilot() = default;

AutopilotView Autopilot::Look() {
  AutopilotView view;
  if (LevelEndPopup* popup = LevelEndPopup::Current()) {
    Button* button = popup->NextLevelButton();
    if (auto centre = button ? ScreenCentre(*button) : std::nullopt)
      view.popup = AutopilotView::Popup{world_.GetTime().realtime - popup->OpenedAt(), *centre, pressedPopup_ == popup};
  }
  if (PlayerMovementController* player = PlayerMovementController::Current()) {
    view.player = Ground(player->GetEntity().Position());
    const AI::Health* health = player->GetHealth();
    view.playerAlive = AI::IsAlive(health);
    if (health && health->MaxHealth() > 0)
      view.healthShare = static_cast<float>(health->CurrentHealth()) / static_cast<float>(health->MaxHealth());
    const AI::Interactor* interactor = player->GetInteractor();
    view.range = interactor ? interactor->PreferredInteractionRange() : Tuning::DEFAULT_RANGE;
  }
  if (Shelter* shelter = Shelter::Current()) view.shelter = Ground(shelter->GetEntity().Position());
  if (const LevelManager* manager = LevelManager::Current()) {
    // One pass over the registry; ties go to the earlier entry, which a seed fixes.
    float best = std::numeric_limits<float>::infinity();
    for (const Ref<AI::Target>& ref : manager->Targets()) {
      AI::Target* target = ref.Get();
      if (!target || !Constants::Layers::IsEnemy(target->GetEntity().Layer()) || !AI::IsAlive(target->GetHealth()))
        continue;
      const Vector2 at = Ground(target->GetEntity().Position());
      const float d = (at - view.player).SqrMagnitude();
      if (d < best) best = d, view.nearestEnemy = at;
    }
  }
  return view;
}

std::optional<PointerStep> Autopilot::Step() { return Drive(Decide(Look())); }

PointerStep Autopilot::Drive(const AutopilotChoice& choice) {
  const Screen& screen = world_.Service<Screen>();
  // The joystick's press point: the screen's centre, where nothing on the playing screen
  // takes the pointer.
  const Vector2 anchor{screen.Width() * 0.5f, screen.Height() * 0.5f};
  PointerStep step{false, last_.position};
  switch (choice.kind) {
    case AutopilotChoice::Kind::Stay:
      mode_ = Mode::Released;
      break;
    case AutopilotChoice::Kind::Move:
      // A button held down is let go first; a new press starts at the anchor.
      if (mode_ == Mode::Steering) step = {true, anchor + choice.at * Tuning::DRAG_PIXELS};
      else if (mode_ == Mode::Released) step = {true, anchor}, mode_ = Mode::Steering;
      else mode_ = Mode::Released;
      break;
    case AutopilotChoice::Kind::Press:
      if (mode_ == Mode::Released) {
        step = {true, choice.at};
        mode_ = Mode::Pressing;
      } else {
        // Down on the button, then up on it: the click. A joystick drag is let go first.
        if (mode_ == Mode::Pressing) pressedPopup_ = LevelEndPopup::Current();
        step = {false, mode_ == Mode::Pressing ? choice.at : last_.position};
        mode_ = Mode::Released;
      }
      break;
  }
  last_ = step;
  return step;
}

}  // namespace Kelmont::Player
