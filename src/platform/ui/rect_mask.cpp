/*
 * Limits the subtree's drawing and pointer hits to the node's rectangle. Draw pushes a clip that
 * DrawAfterChildren pops, so the two must stay paired.
 */
#include "platform/ui/rect_mask.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/painter.h"

namespace strilka {

bool RectMask::RaycastAllowedAt(Vec2 world) const {
  if (!enabled()) return true;
  Affine inverse;
  // A transform that cannot be inverted, such as a zero scale, lets no point through.
  if (!node().rect.localToWorld.Invert(inverse)) return false;
  return node().rect.rect.Contains(inverse.Apply(world));
}

void RectMask::Draw(DrawContext& ctx) {
  const Rect& r = node().rect.rect;
  const Affine& m = node().rect.localToPixels;
  Vec2 a = m.Apply({r.x, r.y + r.height}), b = m.Apply({r.x + r.width, r.y});
  ctx.painter.PushClip(
      Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
}

void RectMask::DrawAfterChildren(DrawContext& ctx) {
  ctx.painter.PopClip();
}

}  // namespace strilka
