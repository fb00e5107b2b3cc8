#pragma once
// Plays the game through the pointer, as a thumb on the joystick would: goes for the enemy
// nearest the shelter and keeps it within the character's range, steps back out of the
// enemies' reach (further when hurt), comes home when nothing is left, and presses the
// end-of-level popup's button a second after it opens, so a run goes on level after level.
// Deterministic: it reads only the game's state and real time.
//
// Decide is the policy on its own, a pure function of what the autopilot sees; Autopilot
// gathers that view from the world each frame and turns the choice into a pointer step.
#include <optional>
#include <vector>

#include "platform/core/Object.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/math/Vector.h"

namespace platform {
class World;
}

namespace Kelmont {
class LevelEndPopup;
}

namespace Kelmont::Player {

class PlayerMovementController;

struct AutopilotView {
  // The map in world x and z, which are the joystick's screen x and y.
  bool playerAlive = false;
  platform::Vector2 player;
  float healthShare = 1;  // hit points left, of the maximum
  float range = 0;        // how near the character wants its target
  bool canHit = true;     // its weapon has a target it can hit, or it has no weapon to aim
  std::optional<platform::Vector2> shelter;
  std::vector<platform::Vector2> enemies;  // the living ones, in the registry's order

  struct Popup {
    double openSeconds = 0;      // real time since it opened
    platform::Vector2 button;    // its button's centre, screen pixels
    bool pressed = false;        // the autopilot has pressed it already
  };
  std::optional<Popup> popup;  // a level-end popup with a button is up
};

struct AutopilotChoice {
  enum class Kind { Stay, Move, Press };
  Kind kind = Kind::Stay;
  platform::Vector2 at;  // Move: a unit direction (world x, z); Press: a screen point

  static AutopilotChoice Stay() { return {}; }
  static AutopilotChoice Move(platform::Vector2 direction) { return {Kind::Move, direction}; }
  static AutopilotChoice Press(platform::Vector2 point) { return {Kind::Press, point}; }
};

struct AutopilotTuning {
  static constexpr float HURT_SHARE = 0.4f;        // at or below: keeps further off
  static constexpr float REACH = 3;                // nearer than this an enemy is about to strike
  static constexpr float HURT_REACH = 5;           // the same, once hurt
  static constexpr float KEEP_SHARE = 0.8f;        // of the range: how near the focus is held
  static constexpr float GUARD_RADIUS = 5;         // near enough the shelter to stand
  static constexpr float LEASH = 12;               // beyond it, backing off also heads home
  static constexpr float SHELTER_CLEARANCE = 4;   // from its centre: a path passing nearer goes round
  static constexpr float DEFAULT_RANGE = 6;        // a character without a behaviour
  static constexpr float LOOKAHEAD = 1;            // a crate nearer than this ahead is walked round
  static constexpr float TURN_STEP_DEGREES = 20;   // and the way is turned by this much at a time
  static constexpr int TURN_STEPS = 6;             // to either side
  static constexpr double POPUP_DELAY = 1;         // real seconds before pressing a popup
  static constexpr float DRAG_PIXELS = 80;         // from the press point to the drag point
};

/// The policy: what to do about what is seen.
AutopilotChoice Decide(const AutopilotView& view);

class Autopilot {
 public:
  explicit Autopilot(platform::World& world);
  ~Autopilot();

  /// This frame's view: the character, shelter and popup are the ones their classes keep as
  /// current, the enemies the level manager's registry; nothing is searched for.
  const AutopilotView& Look();
  /// The pointer for this frame: a ScriptedPointer's script.
  std::optional<platform::PointerStep> Step();

 private:
  platform::PointerStep Drive(const AutopilotChoice& choice);
  /// `direction`, or the nearest way to it that no obstacle blocks just ahead.
  platform::Vector2 Clear(platform::Vector2 direction);
  bool Blocked(platform::Vector3 from, platform::Vector2 direction);

  enum class Mode { Released, Steering, Pressing };

  platform::World& world_;
  Mode mode_ = Mode::Released;
  platform::Ref<LevelEndPopup> pressedPopup_;  // pressed once; never again
  platform::PointerStep last_;
  float turnSide_ = 1;  // the side tried first when the way is blocked: the last one that was free
  AutopilotView view_;  // kept so its list of enemies keeps its room between frames
};

}  // namespace Kelmont::Player
