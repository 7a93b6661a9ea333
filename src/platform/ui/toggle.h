#pragma once

// Toggles and their groups: at most one toggle of a group is on.

#include <vector>

#include "platform/base/signal.h"
#include "platform/core/node.h"
#include "platform/core/pointer.h"
#include "platform/ui/canvas_group.h"

namespace strilka {

class Graphic;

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

}  // namespace strilka
