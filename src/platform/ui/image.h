#pragma once

// The image widget: a sprite, a solid colour or a colour gradient, with the painter's materials.

#include <string>
#include <vector>

#include "platform/ui/graphic.h"

namespace strilka {

struct GradientStop {
  float position = 0;  // 0..1 along the axis
  Rgba color{1, 1, 1, 1};
  static void DeclareProperties(Props<GradientStop>& p);
};

// A colour gradient as the styling containers hold it.
struct Gradient {
  std::vector<GradientStop> stops;
  float angle = 90;  // degrees: 0 left → right, 90 bottom → top
  static void DeclareProperties(Props<Gradient>& p);
};

// A sprite, a solid colour, or a colour gradient drawn along an axis.
class Image : public Graphic {
 public:
  std::string sprite;
  std::vector<GradientStop> gradient;  // empty: solid (or sprite) tinted by color
  float gradientAngle = 90;            // degrees: 0 left → right, 90 bottom → top
  // Nine-slice: the share of the sprite at each edge (0..0.5) kept unstretched; on screen that border is
  // `slice` of the rectangle's shorter side, so a long plate keeps the corners of a square one.
  float slice = 0;

  static void DeclareProperties(Props<Image>& p);
  void OnSettingsRead() override;
  void Draw(DrawContext& ctx) override;
  void Warm(DrawContext& ctx) override;
  Rgba GradientAt(float t) const;
  void SetGradient(const Gradient& g) {
    gradient = g.stops;
    gradientAngle = g.angle;
  }

  // Materials the painter knows: a two-texture cross-fade ("_Tex0", "_Tex1" by "_Dist0") and a blur of
  // what was drawn beneath, with strength "_AlphaLerp" (0..1).
 private:
  bool DrawMaterial(DrawContext& ctx);
  void DrawGrid(DrawContext& ctx, TextureId tex);
  TextureHandle blurTexture_;
  Vec2 blurSize_;  // the window size the blur was made at
};

}  // namespace strilka
