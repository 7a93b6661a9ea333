/*
 * Draws a quad as two triangles that share the diagonal from corner 0 to corner 2, spreading `uv`
 * over the corners in order.
 */
#include "platform/core/painter.h"

namespace strilka {

void Painter::Quad(TextureId texture, const Vec2 corners[4], const Rgba colors[4], Rect uv) {
  std::vector<Vertex> v = {
      {corners[0], colors[0], {uv.x, uv.y}},
      {corners[1], colors[1], {uv.x + uv.width, uv.y}},
      {corners[2], colors[2], {uv.x + uv.width, uv.y + uv.height}},
      {corners[3], colors[3], {uv.x, uv.y + uv.height}},
  };
  DrawTriangles(texture, v, {0, 1, 2, 0, 2, 3});
}

}  // namespace strilka
