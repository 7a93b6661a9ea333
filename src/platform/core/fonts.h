#pragma once

// The font and sprite services the text and image widgets draw with.

#include <cstddef>
#include <string>

#include "platform/core/painter.h"

namespace strilka {

// A run of text rasterised once into a texture of white glyphs (tinted when drawn).
struct TextRun {
  TextureId texture = 0;
  Vec2 size;  // pixels
};

// Fonts by pixel size: metrics, widths, and rasterised runs kept in a cache, so that a label whose text
// does not change is never rasterised again.
class FontService {
 public:
  virtual ~FontService() = default;
  virtual float LineHeight(int pixels, bool bold) = 0;
  virtual float Ascent(int pixels, bool bold) = 0;
  virtual float Width(const std::string& utf8, int pixels, bool bold) = 0;
  virtual const TextRun& Run(Painter& painter, const std::string& utf8, int pixels, bool bold) = 0;
  // How many runs were rasterised so far (the cache's misses).
  virtual size_t RasterizedCount() const = 0;
};

// Named pictures (icons, sprites), uploaded to the painter on first use.
class SpriteLibrary {
 public:
  virtual ~SpriteLibrary() = default;
  // 0 when there is no such sprite.
  virtual TextureId Texture(Painter& painter, const std::string& name) = 0;
};

}  // namespace strilka
