#pragma once
// A scene's root UI component: opens popups on its canvas over a darkening panel and closes
// them again, most recent first. MainScene adds the two end-of-level popups.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/Popups.h"
#include "platform/content/Instantiate.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/routines/Routine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"

namespace Kelmont {

class BaseScene : public platform::Component {
 public:
  /// Alpha of a panel once faded in.
  static constexpr float PANEL_ALPHA = 0.859375f;
  static constexpr float PANEL_FADE_SECONDS = 0.2f;

  /// Starts opening the popup template `popupName` and returns at once; the popup shows on a
  /// later frame. Every opening lays a panel, whatever `darkenBackground` says.
  template <class T>
  void OpenPopup(const std::string& popupName, std::function<void(T*)> onOpened, bool darkenBackground) {
    StartRoutine(OpenPopupAsync<T>(popupName, std::move(onOpened), darkenBackground));
  }
  void CloseCurrentPopup();
  void ClosePopup();

  size_t OpenPopupCount() const { return currentPopups.size(); }
  /// Offers CloseCurrentPopup to authored controls.
  void OnCreate() override;
  size_t PanelCount() const { return currentPanels.size(); }
  platform::Canvas* GetCanvas() const { return canvas.Get(); }

  template <class V> void Describe(V& v) { v("canvas", canvas); }

 protected:
  platform::Routine FadeIn(platform::Ref<platform::Image> image, float time);
  platform::Routine FadeOut(platform::Ref<platform::Image> image, float time, std::function<void()> onComplete);

  platform::Ref<platform::Canvas> canvas;
  std::vector<platform::Ref<platform::Entity>> currentPopups;
  std::vector<platform::Ref<platform::Entity>> currentPanels;

 private:
  template <class T>
  platform::Routine OpenPopupAsync(std::string popupName, std::function<void(T*)> onOpened, bool darkenBackground);
  platform::Routine FadeAlpha(platform::Ref<platform::Image> image, float targetAlpha, float time,
                              std::function<void()> onComplete);
  platform::Entity* CreatePanel();
};

class MainScene : public BaseScene {
 public:
  static constexpr const char* WIN_POPUP = "Kelmont/Popups/WinPopup";
  static constexpr const char* LOSE_POPUP = "Kelmont/Popups/LosePopup";

  void OpenWinPopup();
  /// Pauses the game after a delay, then opens the lose popup; every call its own sequence.
  void OpenLosePopup();

  template <class V> void Describe(V& v) { BaseScene::Describe(v); }
};

template <class T>
platform::Routine BaseScene::OpenPopupAsync(std::string popupName, std::function<void(T*)> onOpened, bool) {
  auto request = GetWorld().Resources().LoadTemplateAsync(popupName);
  while (!request->isDone) co_await platform::NextFrame{};
  platform::Entity* panel = CreatePanel();
  currentPanels.emplace_back(panel);
  StartRoutine(FadeIn(panel->GetComponent<platform::Image>(), PANEL_FADE_SECONDS));
  platform::Entity* popupEntity = request->asset ? platform::Instantiate(GetWorld(), *request->asset) : nullptr;
  if (!popupEntity) {
    // The loader has said why; take the panel away again so the screen is not left dark.
    currentPanels.pop_back();
    panel->Destroy();
    co_return;
  }
  if (canvas) popupEntity->SetParent(&canvas->GetEntity(), false);
  if (Popup* popup = popupEntity->GetComponent<Popup>()) popup->parentScene = this;
  if (onOpened) onOpened(popupEntity->GetComponent<T>());
  currentPopups.emplace_back(popupEntity);
}

}  // namespace Kelmont
