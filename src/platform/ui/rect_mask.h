#pragma once

// A mask that clips drawing and pointer input to its node's rectangle.

#include "platform/core/node.h"
#include "platform/core/ui_hooks.h"

namespace strilka {

// Clips drawing and pointer input to the node's rectangle.
class RectMask : public Component, public SubtreeFilter {
 public:
  bool RaycastAllowedAt(Vec2 world) const override;
  void Draw(DrawContext& ctx) override;
  void DrawAfterChildren(DrawContext& ctx) override;
};

}  // namespace strilka
