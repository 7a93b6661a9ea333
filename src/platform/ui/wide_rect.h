#pragma once

// A node's rectangle on a wide screen: landscape windows and tablets lay a screen out side by side.

#include "platform/core/node.h"

namespace strilka {

// While the parent is at least kWideAspect times as wide as it is tall, the node takes the entries
// given here in place of those of its own rectangle; narrower again, it gets its own back. Entries
// the file leaves out stay as the node's rectangle has them.
class WideRect : public Component {
 public:
  static constexpr float kWideAspect = 1.2f;
  static bool Wide(Vec2 size) { return size.y > 0 && size.x >= kWideAspect * size.y; }

  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, pos{0, 0}, size{100, 100};

  void BeforeLayout(Vec2 parentSize) override;
  static void DeclareProperties(Props<WideRect>& p);

 private:
  bool wide_ = false;
  RectTransform narrow_;  // the node's own entries, while the wide ones are in force
};

}  // namespace strilka
