#include "game/player/Autopilot.h"

#include <cmath>
#include <numbers>
#include <utility>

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
#include "platform/physics/PhysicsWorld.h"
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

/// `direction` for a walk of `distance`, turned to pass the shelter by rather than press
/// against its walls: the character has no path finding, only the joystick.
Vector2 AroundShelter(const AutopilotView& view, Vector2 direction, float distance) {
  if (!view.shelter) return direction;
  const Vector2 toCentre = *view.shelter - view.player;
  const float along = Vector2::Dot(toCentre, direction);
  // Behind, or beyond the end of the walk.
  if (along <= 0 || along - Tuning::SHELTER_CLEARANCE > distance) return direction;
  const Vector2 side = view.player + direction * along - *view.shelter;
  if (side.SqrMagnitude() >= Tuning::SHELTER_CLEARANCE * Tuning::SHELTER_CLEARANCE) return direction;
  // Square to the centre, on the side the line passes (left when it runs through the middle).
  Vector2 tangent{-toCentre.y, toCentre.x};
  if (Vector2::Dot(tangent, side) < 0 || (side == Vector2{} && Vector2::Dot(tangent, {-direction.y, direction.x}) < 0))
    tangent = -tangent;
  return tangent.Normalized();
}

}  // namespace

AutopilotChoice Decide(const AutopilotView& view) {
  if (view.popup) {
    const bool due = !view.popup->pressed && view.popup->openSeconds >= Tuning::POPUP_DELAY;
    return due ? AutopilotChoice::Press(view.popup->button) : AutopilotChoice::Stay();
  }
  if (!view.playerAlive) return AutopilotChoice::Stay();
  const auto toward = [&](Vector2 place) { return (place - view.player).Normalized(); };
  const float fromShelter = view.shelter ? Vector2::Distance(view.player, *view.shelter) : 0;
  if (view.enemies.empty()) {
    if (view.shelter && fromShelter > Tuning::GUARD_RADIUS)
      return AutopilotChoice::Move(AroundShelter(view, toward(*view.shelter), fromShelter - Tuning::GUARD_RADIUS));
    return AutopilotChoice::Stay();
  }

  // The focus is the enemy that threatens the shelter most: the one nearest it. Without a
  // shelter, the one nearest the character. Ties go to the earlier entry.
  const Vector2 home = view.shelter.value_or(view.player);
  const Vector2* focus = nullptr;
  float best = 0;
  for (const Vector2& e : view.enemies) {
    const float d = (e - home).SqrMagnitude();
    if (!focus || d < best) focus = &e, best = d;
  }

  // Out of reach first: every enemy inside the reach pushes, the nearer the harder, so a
  // character among several slips out between them.
  const float reach = view.healthShare <= Tuning::HURT_SHARE ? Tuning::HURT_REACH : Tuning::REACH;
  Vector2 away;
  for (const Vector2& e : view.enemies) {
    const float d = Vector2::Distance(view.player, e);
    if (d < reach) away += (view.player - e).Normalized() * (1 - d / reach);
  }
  const float keep = view.range * Tuning::KEEP_SHARE;
  const float toFocus = Vector2::Distance(view.player, *focus);
  if (away != Vector2{}) {
    Vector2 way = away.Normalized();
    // Backing off still keeps the focus in sight and heads home past the leash.
    if (toFocus > keep) way += toward(*focus) * 0.5f;
    if (view.shelter && fromShelter > Tuning::LEASH) way += toward(*view.shelter) * 0.5f;
    if (way == Vector2{}) way = away;
    return AutopilotChoice::Move(AroundShelter(view, way.Normalized(), reach));
  }
  // Nearer the focus while it is out of range, or while the weapon has nothing it can hit
  // (a crate in the line of fire).
  if (toFocus > keep || (!view.canHit && toFocus > reach))
    return AutopilotChoice::Move(AroundShelter(view, toward(*focus), toFocus));
  return AutopilotChoice::Stay();
}

Autopilot::Autopilot(World& world) : world_(world) {}
Autopilot::~Autopilot() = default;

const AutopilotView& Autopilot::Look() {
  std::vector<Vector2> enemies = std::move(view_.enemies);
  enemies.clear();
  view_ = AutopilotView{};
  view_.enemies = std::move(enemies);
  AutopilotView& view = view_;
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
    view.canHit = !interactor || interactor->IsTargetReachable();
  }
  if (Shelter* shelter = Shelter::Current()) view.shelter = Ground(shelter->GetEntity().Position());
  if (const LevelManager* manager = LevelManager::Current()) {
    // The registry's order, which a seed fixes.
    for (const Ref<AI::Target>& ref : manager->Targets()) {
      AI::Target* target = ref.Get();
      if (!target || !Constants::Layers::IsEnemy(target->GetEntity().Layer()) || !AI::IsAlive(target->GetHealth()))
        continue;
      view.enemies.push_back(Ground(target->GetEntity().Position()));
    }
  }
  return view;
}

std::optional<PointerStep> Autopilot::Step() {
  AutopilotChoice choice = Decide(Look());
  if (choice.kind == AutopilotChoice::Kind::Move) choice.at = Clear(choice.at);
  return Drive(choice);
}

bool Autopilot::Blocked(Vector3 from, Vector2 direction) {
  using L = Constants::Layers;
  static const LayerMask obstacles = LayerTable::Bit(L::obstacle.number) |
                                     LayerTable::Bit(L::obstacleButShootable.number) | LayerTable::Bit(L::shelter.number);
  constexpr float BODY = 0.45f;  // a little over the character's radius
  const Vector3 ahead{direction.x, 0, direction.y};
  const Vector3 side{-direction.y * BODY, 0, direction.x * BODY};
  PhysicsWorld& physics = world_.Service<PhysicsWorld>();
  RaycastHit hit;
  for (const Vector3& start : {from, from + side, from - side})
    if (physics.Raycast(start, ahead, BODY + Tuning::LOOKAHEAD, obstacles, QueryTriggers::Ignore, hit)) return true;
  return false;
}

Vector2 Autopilot::Clear(Vector2 direction) {
  const PlayerMovementController* player = PlayerMovementController::Current();
  if (!player) return direction;
  // Knee height: over the ground, under every crate and fence.
  const Vector3 from = player->GetEntity().Position() + Vector3{0, 0.5f, 0};
  if (!Blocked(from, direction)) return direction;
  for (int step = 1; step <= Tuning::TURN_STEPS; ++step) {
    for (float side : {turnSide_, -turnSide_}) {
      const float angle = side * static_cast<float>(step) * Tuning::TURN_STEP_DEGREES * (std::numbers::pi_v<float> / 180);
      const float c = std::cos(angle), s = std::sin(angle);
      const Vector2 turned{direction.x * c - direction.y * s, direction.x * s + direction.y * c};
      if (!Blocked(from, turned)) {
        turnSide_ = side;
        return turned;
      }
    }
  }
  return direction;  // boxed in: pressing on is as good as anything
}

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
