/*
 * Each late tick turns a held press into two element positions: the base where the press started,
 * the knob at the pointer or pulled back towards the base when it is too far out. Visibility is
 * settled first, so positions are written only while the press is held.
 */
#include "game/ui/JoystickView.h"

#include "game/player/PlayerInputManager.h"
#include "platform/core/Entity.h"

namespace Kelmont {
using namespace platform;
using Player::PlayerInputManager;

void JoystickView::SetShown(bool on) {
  const Shown next = on ? Shown::Yes : Shown::No;
  if (next == shown) return;
  shown = next;
  if (baseRect) baseRect->GetEntity().SetActive(on);
  if (knobRect) knobRect->GetEntity().SetActive(on);
}

void JoystickView::OnLateTick() {
  const PlayerInputManager* input = PlayerInputManager::staticThis.Get();
  const bool held = input && input->isInputEnabled && input->IsHeld();
  SetShown(held);
  if (!held) return;
  const Vector2 centre = input->StartInputPosition();
  Vector2 offset = input->PointerPosition() - centre;
  const float length = offset.Magnitude();
  // Shortens the offset without turning it: with a range of 60, (90, 120) has length 150 and
  // becomes (36, 48).
  if (length > knobRange && length > 0) offset = offset * (knobRange / length);
  // The setters lay out again, so only what moved is written.
  if (baseRect && baseRect->AnchoredPosition() != centre) baseRect->SetAnchoredPosition(centre);
  if (knobRect && knobRect->AnchoredPosition() != centre + offset) knobRect->SetAnchoredPosition(centre + offset);
}

}  // namespace Kelmont
