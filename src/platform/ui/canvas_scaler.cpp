#include "platform/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

namespace strilka {

float CanvasScaler::ScaleFor(Vec2 px) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || px.x <= 0 || px.y <= 0) return 1;
  // Interpolated in log space, so that halfway between width and height is a geometric mean.
  float w = std::log2(px.x / referenceResolution.x), h = std::log2(px.y / referenceResolution.y);
  float match = widthBelowAspect > 0 ? (px.x / px.y < widthBelowAspect ? 0.0f : 1.0f) : matchWidthOrHeight;
  return std::exp2(w + (h - w) * std::clamp(match, 0.0f, 1.0f));
}

void CanvasScaler::DeclareProperties(Props<CanvasScaler>& p) {
  p.Base<Component>();
  p.Add("referenceResolution", &CanvasScaler::referenceResolution);
  p.Add("match", &CanvasScaler::matchWidthOrHeight, Range{0, 1});
  p.Add("widthBelowAspect", &CanvasScaler::widthBelowAspect, Range{0, 10});
}

}  // namespace strilka
