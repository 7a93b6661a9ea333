/*
 * Implements the interactive controls: toggles with their groups, sliders and text fields. Each
 * reads its settings in Configure and later changes through a setter that ignores an unchanged
 * value and then fires its event. Toggle and ToggleGroup call each other: a toggle asks its group
 * before turning off and reports after a change, and the group turns the others off through that
 * same setter. A slider shows its value by moving child anchors during layout, while a text field
 * polls the input every update.
 */
#include "platform/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/scene_file.h"
#include "platform/text.h"

namespace strilka {

void RegisterControls() {
  ComponentRegistry::Register("Toggle", [] { return std::make_unique<Toggle>(); });
  ComponentRegistry::Register("ToggleGroup", [] { return std::make_unique<ToggleGroup>(); });
  ComponentRegistry::Register("Slider", [] { return std::make_unique<Slider>(); });
  ComponentRegistry::Register("InputField", [] { return std::make_unique<InputField>(); });
}

void Toggle::Configure(const Settings& s, SceneBuild& build) {
  Component::Configure(s, build);
  // Set directly, so no event fires and the group is not asked; Awake settles the group and the
  // graphic.
  on_ = s.Bool("isOn", on_);
  interactable = s.Bool("interactable", interactable);
  build.RefComponent<Graphic>(s, "graphic", &graphic);
  build.RefComponent<ToggleGroup>(s, "group", &group);
}

void Toggle::Awake() {
  if (group) group->Register(*this);
  Show();
}

void Toggle::OnDestroy() {
  if (group) group->Unregister(*this);
}

void Toggle::Show() {
  if (graphic) graphic->SetEnabled(on_);
}

void Toggle::SetIsOn(bool on, bool notify) {
  if (on == on_) return;
  // A refused switch-off leaves the state as it was and fires no event.
  if (!on && group && !group->CanTurnOff(*this)) return;
  // The new state must be in place before the group hears of it, since NotifyChanged acts only on
  // a toggle that reads as on. The group is told even when `notify` is false.
  on_ = on;
  Show();
  if (group) group->NotifyChanged(*this);
  if (notify) onValueChanged.Invoke(on_);
}

void Toggle::OnPointerClick(PointerEvent&) {
  if (interactable && GroupsAllowInteraction(node())) SetIsOn(!on_);
}

void ToggleGroup::Configure(const Settings& s, SceneBuild& build) {
  Component::Configure(s, build);
  allowSwitchOff = s.Bool("allowSwitchOff", allowSwitchOff);
}

void ToggleGroup::Register(Toggle& t) {
  if (std::ranges::find(toggles_, &t) == toggles_.end()) toggles_.push_back(&t);
  // A second toggle that starts on gives way to the first.
  if (t.isOn()) {
    // If A is on and B joins already on, B is turned off without its event; CanTurnOff agrees
    // because A stays on.
    for (Toggle* o : toggles_) {
      if (o != &t && o->isOn()) {
        t.SetIsOn(false, false);
        break;
      }
    }
  }
}

void ToggleGroup::Unregister(Toggle& t) {
  std::erase(toggles_, &t);
}

bool ToggleGroup::CanTurnOff(const Toggle& t) const {
  if (allowSwitchOff) return true;
  // Without allowSwitchOff, the last toggle that is on cannot be turned off.
  return std::ranges::any_of(toggles_, [&](const Toggle* o) { return o != &t && o->isOn(); });
}

void ToggleGroup::NotifyChanged(Toggle& t) {
  // This also ends the recursion: each toggle turned off below reports back here and returns at
  // once.
  if (!t.isOn()) return;
  for (Toggle* o : toggles_) {
    if (o != &t && o->isOn()) {
      // Turning another off is always allowed here: one stays on.
      Toggle* other = o;
      bool saved = allowSwitchOff;
      allowSwitchOff = true;
      other->SetIsOn(false);
      allowSwitchOff = saved;
    }
  }
}

// The first in registration order, or null when none is on.
Toggle* ToggleGroup::ActiveToggle() const {
  for (Toggle* t : toggles_) {
    if (t->isOn()) return t;
  }
  return nullptr;
}

void Slider::Configure(const Settings& s, SceneBuild& build) {
  Component::Configure(s, build);
  minValue = s.Float("minValue", minValue);
  maxValue = s.Float("maxValue", maxValue);
  wholeNumbers = s.Bool("wholeNumbers", wholeNumbers);
  interactable = s.Bool("interactable", interactable);
  // Checked before the clamp, because std::clamp requires the lower bound not to exceed the upper.
  if (maxValue < minValue) s.Fail("\"maxValue\" is below \"minValue\"");
  value_ = std::clamp(s.Float("value", minValue), minValue, maxValue);
  build.RefNode(s, "fillRect", &fillRect);
  build.RefNode(s, "handleRect", &handleRect);
}

void Slider::SetValue(float v, bool notify) {
  v = std::clamp(v, minValue, maxValue);
  if (wholeNumbers) v = std::round(v);
  // Compared after rounding, so with whole numbers a drag from 2.1 to 2.4 stays at 2 and fires
  // nothing.
  if (v == value_) return;
  value_ = v;
  if (notify) onValueChanged.Invoke(value_);
}

float Slider::NormalizedValue() const {
  // An empty range gives 0 instead of dividing by zero.
  return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0;
}

void Slider::FromPointer(const PointerEvent& e) {
  if (!interactable || !GroupsAllowInteraction(node())) return;
  Affine inverse;
  // A transform that cannot be inverted, such as one scaled to zero, ignores the pointer.
  if (!node().rect.localToWorld.Invert(inverse)) return;
  const Rect& r = node().rect.rect;
  // Measured from the left edge in local units: with r.x = -50 and width 200, a local x of 100
  // gives 0.75, or 7.5 on a range of 0 to 10.
  float t = r.width > 0 ? (inverse.Apply(e.position).x - r.x) / r.width : 0;
  SetValue(minValue + std::clamp(t, 0.0f, 1.0f) * (maxValue - minValue));
}

void Slider::LayoutChildren() {
  float t = NormalizedValue();
  if (fillRect) {
    // The anchors alone set the size, as sizeDelta is zero: at t = 0.25 the fill covers the left
    // quarter of its parent.
    fillRect->rect.anchorMin = {0, 0};
    fillRect->rect.anchorMax = {t, 1};
    fillRect->rect.sizeDelta = {0, 0};
    fillRect->rect.anchoredPosition = {0, 0};
  }
  if (handleRect) {
    handleRect->rect.anchorMin = handleRect->rect.anchorMax = {t, 0.5f};
    handleRect->rect.anchoredPosition = {0, 0};
  }
}

void InputField::Configure(const Settings& s, SceneBuild& build) {
  Component::Configure(s, build);
  text_ = s.String("text", text_);
  characterLimit = s.Int("characterLimit", characterLimit);
  interactable = s.Bool("interactable", interactable);
  build.RefComponent<Text>(s, "textComponent", &textComponent);
  build.RefComponent<Text>(s, "placeholder", &placeholder);
}

void InputField::SetText(std::string t) {
  // The limit counts UTF-16 units, so a character outside the basic plane uses two; zero or less
  // means no limit.
  if (characterLimit > 0) {
    std::u16string units = text::Utf8ToUtf16(t);
    if (units.size() > static_cast<size_t>(characterLimit)) units.resize(static_cast<size_t>(characterLimit));
    t = text::Utf16ToUtf8(units);
  }
  // Compared after cutting, so typing into a full field fires no event.
  if (t == text_) return;
  text_ = std::move(t);
  Show();
  onValueChanged.Invoke(text_);
}

void InputField::Focus(bool on) {
  // Repeated calls do nothing, so onEndEdit fires once per edit even if Enter and an outside press
  // arrive in the same frame.
  if (focused_ == on) return;
  focused_ = on;
  if (!on) onEndEdit.Invoke(text_);
}

void InputField::Show() {
  if (textComponent) textComponent->SetText(text_);
  if (placeholder) placeholder->SetEnabled(text_.empty());
}

void InputField::Update() {
  // Runs even without focus; this is what shows the text that Configure stored without displaying
  // it.
  Show();
  if (!focused_) return;
  Input& in = engine().input();
  // Typed text goes in before Backspace is handled, so when both arrive in one frame the newest
  // character is removed.
  if (!in.TypedText().empty()) SetText(text_ + in.TypedText());
  if (in.KeyPressed(Key::Backspace) && !text_.empty()) {
    std::u16string units = text::Utf8ToUtf16(text_);
    units.pop_back();
    // Removes the other half of a surrogate pair: D83D DE00 goes with one key press.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
    SetText(text::Utf16ToUtf8(units));
  }
  if (in.KeyPressed(Key::Enter)) Focus(false);
  // A press anywhere else ends the edit.
  if (in.PointerDown()) {
    Affine inverse;
    Vec2 world;
    Affine toWorld;
    engine().WorldToPixels().Invert(toWorld);
    // The pointer is in pixels, so it goes to world space first and then into the field's own
    // rectangle.
    world = toWorld.Apply(in.PointerPosition());
    if (node().rect.localToWorld.Invert(inverse) && !node().rect.rect.Contains(inverse.Apply(world)))
      Focus(false);
  }
}

}  // namespace strilka
