#pragma once

// The raw picture widget: a decoded picture or a render target drawn into the node's rectangle.

#include "platform/ui/graphic.h"

namespace strilka {

// A raw picture (a crossword's clue picture, a render target).
class RawImage : public Graphic {
 public:
  Rect uvRect{0, 0, 1, 1};
  void SetPicture(const Picture& picture);
  void SetTexture(TextureId texture) { texture_ = texture; }
  TextureId texture() const { return texture_; }
  void Draw(DrawContext& ctx) override;
  void OnDestroy() override;

 private:
  TextureId texture_ = 0;
  bool owned_ = false;
};

}  // namespace strilka
