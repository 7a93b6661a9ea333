/*
 * Draws one texture into the node's rectangle, either made here from a picture's pixels or lent by
 * a caller. texture_ is the one drawn; owned_ holds it only when SetPicture created it.
 */
#include "platform/ui/raw_image.h"

#include "platform/core/engine.h"
#include "platform/core/painter.h"
#include "platform/formats/picture.h"

namespace strilka {

void RawImage::SetPicture(const Picture& picture) {
  // Cleared before the check, so a picture without pixels leaves the widget drawing nothing.
  owned_.Reset();
  texture_ = 0;
  if (!picture.HasPixels()) return;
  Painter& painter = engine().painter();
  owned_ = TextureHandle(painter, painter.CreateTexture(picture.width, picture.height, picture.rgba.data()));
  texture_ = owned_.get();
}

void RawImage::DeclareProperties(Props<RawImage>& p) {
  p.Base<Graphic>();
  p.Add("cover", &RawImage::cover);
}

Rect RawImage::CoverUv(Rect uv, Vec2 picture, Vec2 box) {
  if (picture.x <= 0 || picture.y <= 0 || box.x <= 0 || box.y <= 0) return uv;
  // The share of the picture that shows along each axis, centred.
  float boxAspect = box.x / box.y, pictureAspect = picture.x / picture.y;
  // One axis shows whole and the other is cropped: a 100 by 100 picture in a 200 by 100 box gives
  // w = 1, h = 0.5, so the full uv becomes y 0.25, height 0.5.
  float w = boxAspect < pictureAspect ? boxAspect / pictureAspect : 1;
  float h = boxAspect < pictureAspect ? 1 : pictureAspect / boxAspect;
  return Rect{uv.x + uv.width * (1 - w) / 2, uv.y + uv.height * (1 - h) / 2, uv.width * w, uv.height * h};
}

void RawImage::Draw(DrawContext& ctx) {
  if (!texture_) return;
  const Rect& box = node().rect.rect;
  Rect uv = cover ? CoverUv(uvRect, ctx.painter.TextureSize(texture_), {box.width, box.height}) : uvRect;
  TexturedRect(ctx, node(), texture_, box, color, uv);
}

}  // namespace strilka
