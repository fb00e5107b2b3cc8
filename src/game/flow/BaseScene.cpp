/*
 * Creates the darkening panels, fades them with routines and closes popups from the top of a
 * stack. Popups and panels are kept in two lists whose last entries belong together, and
 * ClosePopup takes one from each. CloseCurrentPopup only asks the top popup to close and leaves
 * both lists alone.
 */
#include "game/flow/BaseScene.h"

#include <algorithm>

#include "game/flow/GameManager.h"
#include "platform/core/Log.h"

namespace Kelmont {
using namespace platform;

Entity* BaseScene::CreatePanel() {
  Entity* panel = GetWorld().CreateEntity("Panel", nullptr, GetEntity().GetScene());
  // Starts fully transparent because a fade ramps from the image's current alpha.
  panel->AddComponent<Image>()->SetColor(Color(0, 0, 0, 0));
  UiRect& rect = UiRect::Of(*panel);
  rect.SetAnchors({0, 0}, {1, 1});
  rect.SetPivot({0.5f, 0.5f});
  rect.SetSizeDelta({0, 0});  // exactly the canvas, no overhang
  if (canvas) panel->SetParent(&canvas->GetEntity(), false);
  return panel;
}

Routine BaseScene::FadeIn(Ref<Image> image, float time) { return FadeAlpha(image, PANEL_ALPHA, time, nullptr); }

Routine BaseScene::FadeOut(Ref<Image> image, float time, std::function<void()> onComplete) {
  return FadeAlpha(image, 0, time, std::move(onComplete));
}

Routine BaseScene::FadeAlpha(Ref<Image> image, float targetAlpha, float time, std::function<void()> onComplete) {
  if (!image) co_return;
  const float startAlpha = image->GetColor().a;
  float t = 0;
  // The step that reaches t = 1 writes nothing: the last alpha written is a frame short of
  // the target.
  while (true) {
    // Tested again after each suspension, since the image may have been destroyed meanwhile; the
    // fade then ends without calling onComplete.
    if (!image) co_return;
    Color c = image->GetColor();
    c.a = startAlpha + (targetAlpha - startAlpha) * std::clamp(t, 0.f, 1.f);
    image->SetColor(c);
    co_await NextFrame{};
    // With a time of 0.2 and frames of 0.05, t runs 0, 0.25, 0.5, 0.75 and then leaves the loop at
    // 1.
    t += static_cast<float>(GetWorld().GetTime().deltaTime) / time;
    if (t >= 1) break;
  }
  if (onComplete) onComplete();
}

void BaseScene::OnCreate() { RegisterStep("CloseCurrentPopup", [this] { CloseCurrentPopup(); }); }

void BaseScene::ClosePopup() {
  if (currentPopups.empty()) return;
  Ref<Entity> popup = currentPopups.back();
  currentPopups.pop_back();
  if (!popup) return;
  if (currentPanels.empty()) return;
  Ref<Entity> panel = currentPanels.back();
  // The panel leaves the list before its fade starts, so PanelCount drops at once while the panel
  // is still visible.
  currentPanels.pop_back();
  if (!panel) return;
  StartRoutine(FadeOut(panel->GetComponent<Image>(), PANEL_FADE_SECONDS, [panel] {
    if (panel) panel->Destroy();
  }));
}

void BaseScene::CloseCurrentPopup() {
  if (currentPopups.empty() || !currentPopups.back()) return;
  if (Popup* popup = currentPopups.back()->GetComponent<Popup>()) popup->Close();
}

void MainScene::OpenWinPopup() { OpenPopup<WinPopup>(WIN_POPUP, [](WinPopup*) {}, true); }

void MainScene::OpenLosePopup() {
  if (!GameManager::staticThis) {
    Log::Error("No GameManager: the lose popup cannot open");
    return;
  }
  // A ref rather than a raw pointer, because this scene may be gone by the time the delayed pause
  // finishes.
  Ref<MainScene> self(this);
  GameManager::staticThis->DelayedPauseGame([self] {
    if (self) self->OpenPopup<LosePopup>(LOSE_POPUP, [](LosePopup*) {}, true);
  });
}

}  // namespace Kelmont
