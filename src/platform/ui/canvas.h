#pragma once

// The drawing switch: a disabled Canvas hides its subtree without deactivating it.

#include "platform/core/node.h"
#include "platform/core/ui_hooks.h"

namespace strilka {

// The drawing switch: a disabled Canvas hides its subtree without deactivating it.
class Canvas : public Component, public SubtreeFilter {
 public:
  bool DrawsSubtree() const override { return enabled(); }
};

}  // namespace strilka
