#pragma once

// The raw picture widget: a decoded picture or a render target drawn into the node's rectangle.

#include "platform/ui/graphic.h"

namespace strilka {

// A raw picture (a crossword's clue picture, a render target).
class RawImage : public Graphic {
 public:
  Rect uvRect{0, 0, 1, 1};
  // Fills the rectangle keeping the picture's aspect: the middle of the picture, cropped to cover.
  bool cover = false;
  static void DeclareProperties(Props<RawImage>& p);
  // The part of `uv` that shows when a picture of `picture` pixels covers a `box` keeping its aspect.
  static Rect CoverUv(Rect uv, Vec2 picture, Vec2 box);
  void SetPicture(const Picture& picture);
  // A texture someone else owns (a render target); the picture's own texture is freed.
  void SetTexture(TextureId texture) {
    owned_.Reset();
    texture_ = texture;
  }
  TextureId texture() const { return texture_; }
  void Draw(DrawContext& ctx) override;

 private:
  TextureId texture_ = 0;
  TextureHandle owned_;  // the texture made from a picture
};

}  // namespace strilka
