/*
 * Scrolls a content node vertically inside this node, with the content's anchoredPosition.y as the
 * single stored scroll position. A drag records its starting offset and pointer, then writes the
 * offset directly while building a smoothed velocity. Once the drag ends, Update either spends
 * that velocity or pulls the content back from beyond an end. The wheel and a new press cancel the
 * velocity, so old inertia cannot fight new input.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace strilka {

void ScrollRect::DeclareProperties(Props<ScrollRect>& p) {
  p.Base<Component>();
  p.Add("elasticity", &ScrollRect::elasticity, Range{0, 10});
  p.Add("decelerationRate", &ScrollRect::decelerationRate, Range{0, 1});
  p.Add("wheelSensitivity", &ScrollRect::wheelSensitivity);
  p.Add("content", &ScrollRect::content);
}

float ScrollRect::Offset() const {
  return content ? content->rect.anchoredPosition.y : 0;
}

float ScrollRect::MaxOffset() const {
  if (!content) return 0;
  // From the content's own settings, so that a height changed this frame counts before the layout runs.
  const RectTransform& r = content->rect;
  const float parent = content->parent() ? content->parent()->rect.rect.height : node().rect.Size().y;
  // The anchors' share of the parent plus sizeDelta. With equal anchors and sizeDelta.y 1500 in a
  // 600 high view, the height is 1500 and the largest offset 900; content shorter than the view
  // gives 0.
  const float height = (r.anchorMax.y - r.anchorMin.y) * parent + r.sizeDelta.y;
  return std::max(0.0f, height - node().rect.Size().y);
}

void ScrollRect::OnBeginDrag(PointerEvent& e) {
  dragging_ = true;
  velocity = 0;
  dragStartOffset_ = Offset();
  lastDragOffset_ = Offset();
  Affine inv;
  // The pointer is taken into this node's space, so the drag distance is in the same units as the
  // offset.
  node().rect.localToWorld.Invert(inv);
  dragStartPointer_ = inv.Apply(e.position).y;
}

void ScrollRect::OnDrag(PointerEvent& e) {
  if (!content || !dragging_) return;
  Affine inv;
  node().rect.localToWorld.Invert(inv);
  float moved = inv.Apply(e.position).y - dragStartPointer_;
  float offset = dragStartOffset_ + moved;
  // Past either end the content follows the pointer only partly (rubber band).
  float over = offset < 0 ? offset : offset > MaxOffset() ? offset - MaxOffset() : 0;
  if (over != 0) {
    float view = std::max(1.0f, node().rect.Size().y);
    // The overshoot grows ever more slowly and stays below one view height: 200 past the end of a
    // 1000 high view shows as about 99.
    float damped = (1 - 1 / (std::fabs(over) * 0.55f / view + 1)) * view * (over < 0 ? -1 : 1);
    offset = offset - over + damped;
  }
  // The 1 ms floor keeps the division below finite when no time has passed.
  float dt = static_cast<float>(std::max(engine().unscaledDeltaTime(), 1e-3));
  velocity = velocity * 0.5f + (offset - lastDragOffset_) / dt * 0.5f;
  lastDragOffset_ = offset;
  content->rect.anchoredPosition.y = offset;
}

void ScrollRect::OnEndDrag(PointerEvent&) {
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEvent& e) {
  if (!content) return;
  velocity = 0;
  // Clamped at once, so the wheel does not reach the elastic zone; a positive wheel value moves
  // towards the top.
  content->rect.anchoredPosition.y = std::clamp(Offset() - e.wheel * wheelSensitivity, 0.0f, MaxOffset());
}

void ScrollRect::Update() {
  if (!content || dragging_) return;
  float dt = static_cast<float>(engine().unscaledDeltaTime());
  if (dt <= 0) return;
  float offset = Offset();
  float max = MaxOffset();
  if (offset < 0 || offset > max) {
    // Spring back to the nearest end in about `elasticity` seconds.
    float target = offset < 0 ? 0 : max;
    // The share of the remaining gap closed this frame: 0.02 s with elasticity 0.1 closes a fifth.
    // The cap at 1 prevents overshooting, and the small floor allows an elasticity of 0.
    float k = std::min(1.0f, dt / std::max(elasticity, 1e-3f));
    offset += (target - offset) * k;
    if (std::fabs(target - offset) < 0.5f) offset = target;
    velocity = 0;
  } else if (velocity != 0) {
    offset += velocity * dt;
    // The power of dt makes the decay independent of frame rate: at 0.135, 13.5% of the speed is
    // left after one second.
    velocity *= std::pow(decelerationRate, dt);
    if (std::fabs(velocity) < 1) velocity = 0;
  }
  content->rect.anchoredPosition.y = offset;
}

}  // namespace strilka
