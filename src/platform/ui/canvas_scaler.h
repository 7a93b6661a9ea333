#pragma once

// The UI scale rule: a reference resolution matched by width, height or in between.

#include "platform/core/node.h"
#include "platform/core/ui_hooks.h"

namespace strilka {

// UI scale: a reference resolution matched by width (0) or height (1), or in between.
class CanvasScaler : public Component, public CanvasScaleRule {
 public:
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;
  // When above 0: follow the width on screens narrower than this width ÷ height, the height otherwise
  // (a portrait layout that keeps its size on a landscape screen). `matchWidthOrHeight` then is unused.
  float widthBelowAspect = 0;
  float ScaleFor(Vec2 windowPixels) const override;
  static void DeclareProperties(Props<CanvasScaler>& p);
};

}  // namespace strilka
