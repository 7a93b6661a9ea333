#pragma once

// Pointer events and the interfaces of components that receive them or take the pointer.

#include "platform/base/types.h"

namespace strilka {

class Node;

struct PointerEvent {
  Vec2 position;       // layout space
  Vec2 delta;          // layout units since the last event
  Vec2 pressPosition;  // where the press began
  Node* pressTarget = nullptr;
  float wheel = 0;
  bool dragging = false;
};

enum PointerEventBits : unsigned {
  kPointerDown = 1,
  kPointerUp = 2,
  kPointerClick = 4,
  kPointerEnter = 8,
  kPointerExit = 16,
  kBeginDrag = 32,
  kDrag = 64,
  kEndDrag = 128,
  kScroll = 256,
};

// A component that receives pointer events. Each event goes to the nearest handler that asks for it,
// from the topmost hit node upwards.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual unsigned PointerEvents() const = 0;
  virtual void OnPointerDown(PointerEvent&) {}
  virtual void OnPointerUp(PointerEvent&) {}
  virtual void OnPointerClick(PointerEvent&) {}
  virtual void OnPointerEnter(PointerEvent&) {}
  virtual void OnPointerExit(PointerEvent&) {}
  virtual void OnBeginDrag(PointerEvent&) {}
  virtual void OnDrag(PointerEvent&) {}
  virtual void OnEndDrag(PointerEvent&) {}
  virtual void OnScroll(PointerEvent&) {}
};

// Whether a node is hit by the pointer: graphics that are raycast targets answer true.
class RaycastTarget {
 public:
  virtual ~RaycastTarget() = default;
  virtual bool IsRaycastTarget() const = 0;
};

}  // namespace strilka
