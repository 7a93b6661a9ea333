#pragma once

// The input switch: a disabled InputSwitch makes its subtree ignore the pointer.

#include "platform/core/node.h"
#include "platform/core/ui_hooks.h"

namespace strilka {

// The input switch: a disabled InputSwitch makes its subtree ignore the pointer.
class InputSwitch : public Component, public SubtreeFilter {
 public:
  bool RaycastsAllowed() const override { return enabled(); }
};

}  // namespace strilka
