#include "platform/ui/raw_image.h"

#include "platform/core/engine.h"
#include "platform/formats/picture.h"

namespace strilka {

void RawImage::SetPicture(const Picture& picture) {
  OnDestroy();
  if (!picture.HasPixels()) return;
  texture_ = engine().painter().CreateTexture(picture.width, picture.height, picture.rgba.data());
  owned_ = true;
}

void RawImage::OnDestroy() {
  if (owned_ && texture_) engine().painter().DestroyTexture(texture_);
  texture_ = 0;
  owned_ = false;
}

void RawImage::Draw(DrawContext& ctx) {
  if (!texture_) return;
  TexturedRect(ctx, node(), texture_, node().rect.rect, color, uvRect);
}

}  // namespace strilka
