/*
 * Keeps the state of toggles, sliders and text fields and signals its changes. Input ends in one
 * setter per control (SetIsOn, SetValue, SetText), which drops unchanged values before it signals.
 * Loaded properties write the stored value directly, so they raise no signal, and later steps
 * bring the visuals into line. Toggles in a group also ask it before turning off and tell it after
 * a change, and the group then turns the others off.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/base/text.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"

namespace strilka {

void Toggle::DeclareProperties(Props<Toggle>& p) {
  p.Base<Component>();
  p.Add("isOn", [](Toggle& t) -> bool& { return t.on_; });
  p.Add("interactable", &Toggle::interactable);
  p.Add("graphic", &Toggle::graphic);
  p.Add("group", &Toggle::group);
}

void Toggle::Awake() {
  // Registering comes before Show because the group may turn this toggle off.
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
  if (!on && group && !group->CanTurnOff(*this)) return;
  // Stored before the group is told, since NotifyChanged acts only on a toggle that is already on.
  // The toggles it turns off signal before this one does.
  on_ = on;
  Show();
  if (group) group->NotifyChanged(*this);
  if (notify) onValueChanged.Invoke(on_);
}

void Toggle::OnPointerClick(PointerEvent&) {
  if (interactable && GroupsAllowInteraction(node())) SetIsOn(!on_);
}

void ToggleGroup::DeclareProperties(Props<ToggleGroup>& p) {
  p.Base<Component>();
  p.Add("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

void ToggleGroup::Register(Toggle& t) {
  if (std::ranges::find(toggles_, &t) == toggles_.end()) toggles_.push_back(&t);
  // A second toggle that starts on gives way to the first.
  if (t.isOn()) {
    for (Toggle* o : toggles_) {
      if (o != &t && o->isOn()) {
        // Silent, and allowed even without allowSwitchOff, because the other toggle is on.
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
  return std::ranges::any_of(toggles_, [&](const Toggle* o) { return o != &t && o->isOn(); });
}

void ToggleGroup::NotifyChanged(Toggle& t) {
  // Also ends the recursion: each toggle turned off below calls back into this method.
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

Toggle* ToggleGroup::ActiveToggle() const {
  for (Toggle* t : toggles_) {
    if (t->isOn()) return t;
  }
  return nullptr;
}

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
  // Loading bypasses SetValue, so the range is applied here. The test matters because std::clamp
  // is undefined when the upper bound is below the lower.
  if (maxValue >= minValue) value_ = std::clamp(value_, minValue, maxValue);
}

void Slider::SetValue(float v, bool notify) {
  v = std::clamp(v, minValue, maxValue);
  if (wholeNumbers) v = std::round(v);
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
  if (!node().rect.localToWorld.Invert(inverse)) return;
  const Rect& r = node().rect.rect;
  // The pointer is taken into the node's own space, so moved, scaled or rotated sliders work too.
  // With r.x -100 and width 200, a local x of 50 gives 0.75, which is 7.5 on a range of 0 to 10,
  // or 8 with wholeNumbers.
  float t = r.width > 0 ? (inverse.Apply(e.position).x - r.x) / r.width : 0;
  SetValue(minValue + std::clamp(t, 0.0f, 1.0f) * (maxValue - minValue));
}

void Slider::LayoutChildren() {
  float t = NormalizedValue();
  if (fillRect) {
    fillRect->rect.anchorMin = {0, 0};
    // The anchors alone carry the value: at 0.75 the fill covers the left three quarters of its
    // parent, whatever the parent's size.
    fillRect->rect.anchorMax = {t, 1};
    fillRect->rect.sizeDelta = {0, 0};
    fillRect->rect.anchoredPosition = {0, 0};
  }
  if (handleRect) {
    handleRect->rect.anchorMin = handleRect->rect.anchorMax = {t, 0.5f};
    handleRect->rect.anchoredPosition = {0, 0};
  }
}

void InputField::DeclareProperties(Props<InputField>& p) {
  p.Base<Component>();
  p.Add("text", [](InputField& f) -> std::string& { return f.text_; });
  p.Add("characterLimit", &InputField::characterLimit, Range{0, 100000});
  p.Add("interactable", &InputField::interactable);
  p.Add("textComponent", &InputField::textComponent);
  p.Add("placeholder", &InputField::placeholder);
}

void InputField::SetText(std::string t) {
  if (characterLimit > 0) {
    // The limit is counted in UTF-16 units, so a character outside the basic plane uses two.
    std::u16string units = text::Utf8ToUtf16(t);
    if (units.size() > static_cast<size_t>(characterLimit)) units.resize(static_cast<size_t>(characterLimit));
    t = text::Utf16ToUtf8(units);
  }
  if (t == text_) return;
  text_ = std::move(t);
  Show();
  onValueChanged.Invoke(text_);
}

void InputField::Focus(bool on) {
  // Without this, ending an edit twice would signal onEndEdit twice.
  if (focused_ == on) return;
  focused_ = on;
  if (!on) onEndEdit.Invoke(text_);
}

void InputField::Show() {
  if (textComponent) textComponent->SetText(text_);
  if (placeholder) placeholder->SetEnabled(text_.empty());
}

void InputField::Update() {
  // Repeated every frame so that text loaded through the properties, which does not pass through
  // SetText, is shown too.
  Show();
  if (!focused_) return;
  Input& in = engine().input();
  if (!in.TypedText().empty()) SetText(text_ + in.TypedText());
  if (in.KeyPressed(Key::Backspace) && !text_.empty()) {
    std::u16string units = text::Utf8ToUtf16(text_);
    units.pop_back();
    // A high surrogate left at the end has just lost its partner, so it goes too: U+1F600 is D83D
    // DE00, and one Backspace removes both.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
    SetText(text::Utf16ToUtf8(units));
  }
  if (in.KeyPressed(Key::Enter)) Focus(false);
  // A press anywhere else ends the edit.
  if (in.PointerDown()) {
    Affine inverse;
    Vec2 world;
    Affine toWorld;
    // The pointer is in pixels, so it goes to world space first and then to the node's own space
    // for the test.
    engine().WorldToPixels().Invert(toWorld);
    world = toWorld.Apply(in.PointerPosition());
    if (node().rect.localToWorld.Invert(inverse) && !node().rect.rect.Contains(inverse.Apply(world)))
      Focus(false);
  }
}

}  // namespace strilka
