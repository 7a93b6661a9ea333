#include "platform/ui/raw_image.h"

#include "platform/core/engine.h"
#include "platform/core/painter.h"
#include "platform/formats/picture.h"

namespace strilka {

void RawImage::SetPicture(const Picture& picture) {
  owned_.Reset();
  texture_ = 0;
  if (!picture.HasPixels()) return;
  Painter& painter = engine().painter();
  owned_ = TextureHandle(painter, painter.CreateTexture(picture.width, picture.height, picture.rgba.data()));
  texture_ = owned_.get();
}

void RawImage::Draw(DrawContext& ctx) {
  if (!texture_) return;
  TexturedRect(ctx, node(), texture_, node().rect.rect, color, uvRect);
}

}  // namespace strilka
