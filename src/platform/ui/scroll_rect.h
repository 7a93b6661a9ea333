#pragma once

// A vertically scrolled content with drag inertia, mouse wheel and elastic ends.

#include "platform/core/node.h"
#include "platform/core/pointer.h"

namespace strilka {

// A vertically scrolled content: drag with inertia, mouse wheel, elastic ends.
class ScrollRect : public Component, public PointerHandler {
 public:
  Node* content = nullptr;
  float elasticity = 0.1f;
  float decelerationRate = 0.135f;
  float wheelSensitivity = 40;
  float velocity = 0;

  unsigned PointerEvents() const override { return kPointerDown | kBeginDrag | kDrag | kEndDrag | kScroll; }
  void OnPointerDown(PointerEvent&) override { velocity = 0; }
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;
  void OnScroll(PointerEvent& e) override;
  static void DeclareProperties(Props<ScrollRect>& p);
  void Update() override;
  // How far the content is scrolled (0 at the top).
  float Offset() const;
  float MaxOffset() const;

 private:
  bool dragging_ = false;
  float dragStartOffset_ = 0, dragStartPointer_ = 0, lastDragOffset_ = 0;
};

}  // namespace strilka
