/*
 * Keeps an on/off state, shows it through a graphic, and lets a group hold its toggles to one
 * active at a time. A change goes through SetIsOn, which asks the group for permission to turn
 * off, stores the state, and then lets the group turn the others off.
 */
#include "platform/ui/toggle.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"

namespace strilka {

void Toggle::DeclareProperties(Props<Toggle>& p) {
  p.Base<Component>();
  p.Add("isOn", [](Toggle& t) -> bool& { return t.on_; });
  p.Add("interactable", &Toggle::interactable);
  p.Add("graphic", &Toggle::graphic);
  p.Add("group", &Toggle::group);
}

void Toggle::Awake() {
  // Registering comes first because the group may turn this toggle off, and Show must display the
  // final state.
  if (group) group->Register(*this);
  Show();
}

void Toggle::OnDestroy() {
  // The group holds plain pointers, so a destroyed toggle has to leave it.
  if (group) group->Unregister(*this);
}

void Toggle::Show() {
  if (graphic) graphic->SetEnabled(on_);
}

void Toggle::SetIsOn(bool on, bool notify) {
  if (on == on_) return;
  if (!on && group && !group->CanTurnOff(*this)) return;
  // Stored before the group is told, since NotifyChanged reads isOn. Listeners of the toggles
  // turned off run before this one's.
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
        // Turned off silently; the group permits it because another toggle is on.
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
  // Turning others off calls back into this method, and this return ends the recursion.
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
  // The first one on in order of registration; null when none is.
  for (Toggle* t : toggles_) {
    if (t->isOn()) return t;
  }
  return nullptr;
}

}  // namespace strilka
