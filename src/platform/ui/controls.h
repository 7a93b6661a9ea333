#pragma once

// Input controls: toggles and their groups, sliders and text fields.

#include <string>
#include <vector>

#include "platform/ui/widgets.h"

namespace strilka {

class ToggleGroup;

class Toggle : public Component, public PointerHandler {
 public:
  bool interactable = true;
  Graphic* graphic = nullptr;  // shown while on
  ToggleGroup* group = nullptr;
  Signal<bool> onValueChanged;

  bool isOn() const { return on_; }
  // Sets the state; with `notify`, onValueChanged runs when it changed.
  void SetIsOn(bool on, bool notify = true);

  unsigned PointerEvents() const override { return kPointerClick; }
  void OnPointerClick(PointerEvent&) override;
  static void DeclareProperties(Props<Toggle>& p);
  void Awake() override;
  void OnDestroy() override;

 private:
  void Show();
  bool on_ = false;
};

// At most one toggle of the group is on; with allowSwitchOff false, exactly one stays on.
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  void Register(Toggle& t);
  void Unregister(Toggle& t);
  // Called by a toggle that is turning on or off.
  void NotifyChanged(Toggle& t);
  bool CanTurnOff(const Toggle& t) const;
  Toggle* ActiveToggle() const;
  static void DeclareProperties(Props<ToggleGroup>& p);

 private:
  std::vector<Toggle*> toggles_;
};

// A horizontal slider: the pointer sets the value along the node's width.
class Slider : public Component, public PointerHandler {
 public:
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  bool interactable = true;
  Node* fillRect = nullptr;    // stretched from the left to the value
  Node* handleRect = nullptr;  // placed at the value
  Signal<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float v, bool notify = true);
  float NormalizedValue() const;

  unsigned PointerEvents() const override { return kPointerDown | kBeginDrag | kDrag | kEndDrag; }
  void OnPointerDown(PointerEvent& e) override { FromPointer(e); }
  void OnBeginDrag(PointerEvent& e) override { FromPointer(e); }
  void OnDrag(PointerEvent& e) override { FromPointer(e); }
  static void DeclareProperties(Props<Slider>& p);
  void OnSettingsRead() override;
  void LayoutChildren() override;

 private:
  void FromPointer(const PointerEvent& e);
  float value_ = 0;
};

// A one-line text field: a tap focuses it, typed characters go in, Backspace takes the last one out,
// Enter ends the edit.
class InputField : public Component, public PointerHandler {
 public:
  Text* textComponent = nullptr;
  Text* placeholder = nullptr;
  int characterLimit = 0;  // in characters; 0 is no limit
  bool interactable = true;
  Signal<const std::string&> onValueChanged;
  Signal<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  void SetText(std::string text);
  bool focused() const { return focused_; }
  void Focus(bool on);

  unsigned PointerEvents() const override { return kPointerClick; }
  void OnPointerClick(PointerEvent&) override { Focus(interactable && GroupsAllowInteraction(node())); }
  static void DeclareProperties(Props<InputField>& p);
  void Update() override;

 private:
  void Show();
  std::string text_;
  bool focused_ = false;
};

}  // namespace strilka
