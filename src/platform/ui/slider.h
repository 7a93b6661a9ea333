#pragma once

// The slider: the pointer sets a value along the node's width.

#include "platform/base/signal.h"
#include "platform/core/node.h"
#include "platform/core/pointer.h"
#include "platform/ui/canvas_group.h"

namespace strilka {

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

}  // namespace strilka
