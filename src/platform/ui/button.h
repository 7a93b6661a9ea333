#pragma once

// The button: a click when pressed and released over it, its target graphic tinted by state.

#include "platform/base/signal.h"
#include "platform/core/node.h"
#include "platform/core/pointer.h"

namespace strilka {

class Graphic;

// Calls onClick when pressed and released over it; tints its target graphic by state.
class Button : public Component, public PointerHandler {
 public:
  Event onClick;
  Event onDown;  // pressed, before any release
  bool interactable = true;
  Graphic* target = nullptr;
  Rgba normalColor{1, 1, 1, 1}, highlightedColor{0.96f, 0.96f, 0.96f, 1},
      pressedColor{0.78f, 0.78f, 0.78f, 1}, disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  unsigned PointerEvents() const override {
    return kPointerDown | kPointerUp | kPointerClick | kPointerEnter | kPointerExit;
  }
  void OnPointerDown(PointerEvent&) override;
  void OnPointerUp(PointerEvent&) override;
  void OnPointerClick(PointerEvent&) override;
  void OnPointerEnter(PointerEvent&) override;
  void OnPointerExit(PointerEvent&) override;
  static void DeclareProperties(Props<Button>& p);
  void Awake() override;
  void Update() override;
  // Interactable here and in every group above.
  bool IsInteractable() const;

 private:
  bool pressed_ = false, hovered_ = false;
  Rgba base_{1, 1, 1, 1};
};

}  // namespace strilka
