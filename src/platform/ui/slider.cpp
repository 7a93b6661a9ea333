/*
 * Converts a pointer position along the node's width into a value, and the value back into anchors
 * for the fill and the handle. Pointer input goes through SetValue, which clamps, rounds and
 * notifies; LayoutChildren later reads the stored value to place the children.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/canvas_group.h"

namespace strilka {

void Slider::DeclareProperties(Props<Slider>& p) {
  p.Base<Component>();
  p.Add("minValue", &Slider::minValue);
  p.Add("maxValue", &Slider::maxValue);
  p.Add("wholeNumbers", &Slider::wholeNumbers);
  p.Add("interactable", &Slider::interactable);
  p.Add("value", [](Slider& s) -> float& { return s.value_; });
  p.Add("fillRect", &Slider::fillRect);
  p.Add("handleRect", &Slider::handleRect);
  p.Check([](const Slider& s) -> std::string {
    return s.maxValue < s.minValue ? "maxValue is below minValue" : "";
  });
}

void Slider::OnSettingsRead() {
  // std::clamp needs ordered bounds, so with reversed ones the value stays as read. No listener is
  // called here.
  if (maxValue >= minValue) value_ = std::clamp(value_, minValue, maxValue);
}

void Slider::SetValue(float v, bool notify) {
  v = std::clamp(v, minValue, maxValue);
  if (wholeNumbers) v = std::round(v);
  // Compared after rounding, so dragging from 3.2 to 3.4 with whole numbers stays at 3 and
  // notifies nobody.
  if (v == value_) return;
  value_ = v;
  if (notify) onValueChanged.Invoke(value_);
}

float Slider::NormalizedValue() const {
  return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0;
}

void Slider::FromPointer(const PointerEvent& e) {
  if (!interactable || !GroupsAllowInteraction(node())) return;
  Affine inverse;
  // A node scaled to zero has no inverse, and the pointer is then ignored.
  if (!node().rect.localToWorld.Invert(inverse)) return;
  const Rect& r = node().rect.rect;
  // With the left edge at -100 and a width of 200, a local x of 50 gives 0.75.
  float t = r.width > 0 ? (inverse.Apply(e.position).x - r.x) / r.width : 0;
  SetValue(minValue + std::clamp(t, 0.0f, 1.0f) * (maxValue - minValue));
}

void Slider::LayoutChildren() {
  float t = NormalizedValue();
  if (fillRect) {
    fillRect->rect.anchorMin = {0, 0};
    // The right anchor carries the value, so with sizeDelta 0 the fill follows its parent's width
    // without being measured.
    fillRect->rect.anchorMax = {t, 1};
    fillRect->rect.sizeDelta = {0, 0};
    fillRect->rect.anchoredPosition = {0, 0};
  }
  if (handleRect) {
    handleRect->rect.anchorMin = handleRect->rect.anchorMax = {t, 0.5f};
    handleRect->rect.anchoredPosition = {0, 0};
  }
}

}  // namespace strilka
