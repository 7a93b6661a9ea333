/*
 * Turns pointer events into onDown and onClick and recolours the target on each update. The
 * handlers only record pressed and hovered; Update picks the tint from them.
 */
#include "platform/ui/button.h"

#include "platform/core/engine.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"

namespace strilka {

void Button::DeclareProperties(Props<Button>& p) {
  p.Base<Component>();
  p.Add("interactable", &Button::interactable);
  p.Add("normalColor", &Button::normalColor);
  p.Add("highlightedColor", &Button::highlightedColor);
  p.Add("pressedColor", &Button::pressedColor);
  p.Add("disabledColor", &Button::disabledColor);
  p.Add("target", &Button::target);
}

void Button::Awake() {
  if (!target) target = node().GetComponent<Graphic>();
  // Every tint multiplies this stored colour, not the last tinted one, so it does not build up:
  // red 0.5 pressed stays at 0.39.
  if (target) base_ = target->color;
}

bool Button::IsInteractable() const {
  return interactable && GroupsAllowInteraction(node());
}

void Button::Update() {
  if (!target) return;
  // The order sets the priority: disabled beats pressed, and pressed beats hovered.
  Rgba tint = !IsInteractable() ? disabledColor
              : pressed_        ? pressedColor
              : hovered_        ? highlightedColor
                                : normalColor;
  target->color = Rgba{base_.r * tint.r, base_.g * tint.g, base_.b * tint.b, base_.a * tint.a};
}

void Button::OnPointerDown(PointerEvent&) {
  pressed_ = IsInteractable();
  if (pressed_) onDown.Invoke();
}
void Button::OnPointerUp(PointerEvent&) {
  pressed_ = false;
}
void Button::OnPointerEnter(PointerEvent&) {
  hovered_ = true;
}
void Button::OnPointerExit(PointerEvent&) {
  hovered_ = false;
}
void Button::OnPointerClick(PointerEvent&) {
  // Asked again here because the button or a group may have been switched off since the press.
  if (IsInteractable()) onClick.Invoke();
}

}  // namespace strilka
