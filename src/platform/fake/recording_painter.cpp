/*
 * Answers drawing and text-measuring requests with bookkeeping alone: a texture is remembered as
 * its size, a triangle call as a copy with its bounds, and a text run as a blank texture sized by
 * a fixed-width rule. FixedFonts::Run creates that texture through the painter it is given, so new
 * runs show in that painter's texture count.
 */
#include "platform/fake/recording_painter.h"

#include <algorithm>
#include <tuple>

namespace strilka {

TextureId RecordingPainter::CreateTexture(uint32_t width, uint32_t height, const uint8_t*) {
  TextureId id = next_++;
  textures_[id] = {static_cast<float>(width), static_cast<float>(height)};
  return id;
}

Vec2 RecordingPainter::TextureSize(TextureId id) const {
  auto it = textures_.find(id);
  return it == textures_.end() ? Vec2{} : it->second;
}

void RecordingPainter::DrawTriangles(TextureId texture, const std::vector<Vertex>& vertices,
                                     const std::vector<int>&) {
  // The indices are dropped, so the bounds cover every vertex passed, even one that no triangle
  // uses.
  Call c{texture, vertices, {}};
  if (!vertices.empty()) {
    float x0 = vertices[0].position.x, y0 = vertices[0].position.y, x1 = x0, y1 = y0;
    for (const auto& v : vertices) {
      x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
      x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
    }
    c.bounds = Rect{x0, y0, x1 - x0, y1 - y0};
  }
  calls.push_back(std::move(c));
}

png::Image RecordingPainter::Screenshot() {
  auto w = static_cast<uint32_t>(size_.x), h = static_cast<uint32_t>(size_.y);
  return png::Image{w, h, Pixels(size_t{w} * h * 4, 0)};
}

float FixedFonts::Width(const std::string& utf8, int pixels, bool) {
  size_t codePoints = 0;
  // A byte of the form 10xxxxxx continues a code point and is not counted.
  for (unsigned char c : utf8)
    codePoints += (c & 0xC0) != 0x80;
  return static_cast<float>(codePoints) * pixels * 0.6f;
}

const TextRun& FixedFonts::Run(Painter& painter, const std::string& utf8, int pixels, bool bold) {
  auto key = std::make_tuple(pixels, bold, utf8);
  auto it = runs_.find(key);
  if (it != runs_.end()) return it->second;
  ++rasterized_;
  TextRun run;
  run.size = {Width(utf8, pixels, bold), LineHeight(pixels, bold)};
  // Empty text has width 0, so each side is raised to at least 1 pixel.
  run.texture = painter.CreateTexture(static_cast<uint32_t>(std::max(1.0f, run.size.x)),
                                      static_cast<uint32_t>(std::max(1.0f, run.size.y)), nullptr);
  return runs_.emplace(key, run).first->second;
}

}  // namespace strilka
