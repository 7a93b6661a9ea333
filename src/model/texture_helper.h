#pragma once

// Picture rescaling, point or bilinear, with the rows split among worker threads.

#include "platform/formats/picture.h"

namespace strilka {

// Resizes pictures in place by point sampling or bilinear interpolation, splitting the destination
// rows among worker threads (the calling thread takes the last band). One resize runs at a time.
struct TextureHelper {
  static void Scale(Picture& picture, int width, int height, bool bilinear);
  // Longer side becomes `size`, the other keeps the aspect ratio (truncated); smaller pictures grow.
  static void Scale(Picture& picture, int size, bool bilinear);

  struct TextureScale {
    static void Point(Picture& picture, int newWidth, int newHeight);
    static void Bilinear(Picture& picture, int newWidth, int newHeight);
  };

  // How many processors the scaler splits rows among; 0 (the default) asks the machine.
  static void SetProcessorCount(unsigned count);
};

}  // namespace strilka
