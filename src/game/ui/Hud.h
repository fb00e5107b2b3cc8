#pragma once
// The heads-up display over the level: level number, wave, enemies left and the shelter's hit
// points, with the pause and speed buttons. Counts come from the level manager's and the
// shelter's change events; the labels are rewritten at most once a frame, and only after one.
#include <array>

#include "game/ai/Health.h"
#include "game/flow/LevelManager.h"
#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/ui/Widgets.h"

namespace Kelmont {

class MainScene;

class Hud : public platform::Component {
 public:
  /// What the speed button steps through, starting again from the first after the last.
  static constexpr std::array<float, 2> SPEED_FACTORS{1, 2};

  template <class V> void Describe(V& v) {
    v("levelText", levelText);
    v("waveText", waveText);
    v("enemiesText", enemiesText);
    v("shelterText", shelterText);
    v("pauseButton", pauseButton);
    v("speedButton", speedButton);
    v("speedText", speedText);
  }

  /// Pauses through the game's own ramp under the pause panel. Ignored while another popup
  /// is up or the panel is still on its way.
  void OnPauseButtonPressed();
  /// The next speed factor on top of the game's time scale.
  void OnSpeedButtonPressed();

  void OnActivate() override;
  void OnStart() override;
  void OnDeactivate() override;
  void OnLateTick() override;

 private:
  void MarkChanged() { changed = true; }
  void OnShelterHealthChanged(int, int) { changed = true; }
  void OnSceneLoaded(platform::Scene& scene);
  void OnSceneUnloaded(platform::Scene&) { changed = true; }
  void WatchShelterIn(const platform::Scene& scene);
  void Redraw();

  platform::Ref<platform::Text> levelText;
  platform::Ref<platform::Text> waveText;
  platform::Ref<platform::Text> enemiesText;
  platform::Ref<platform::Text> shelterText;
  platform::Ref<platform::Button> pauseButton;
  platform::Ref<platform::Button> speedButton;
  platform::Ref<platform::Text> speedText;

  platform::Ref<LevelManager> levelManager;
  platform::Ref<MainScene> mainScene;
  platform::Ref<AI::Health> shelter;
  bool changed = true;
  bool pauseOpening = false;
};

}  // namespace Kelmont
