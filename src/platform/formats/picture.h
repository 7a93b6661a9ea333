#pragma once

// A decoded raster picture with its name.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/formats/pixels.h"

namespace strilka {

// A decoded raster image with a name: 8-bit RGBA, rows from the top. A picture whose data could not be
// decoded keeps its name and has no pixels.
struct Picture {
  std::string name;
  uint32_t width = 0;
  uint32_t height = 0;
  Pixels rgba;

  bool HasPixels() const { return width > 0 && height > 0 && rgba.size() == size_t{width} * height * 4; }
};

}  // namespace strilka
