#include "platform/formats/png.h"

#include <gtest/gtest.h>

namespace strilka::png {
namespace {

Image Gradient(uint32_t w, uint32_t h) {
  Image image{w, h, std::vector<uint8_t>(size_t{w} * h * 4)};
  for (size_t i = 0; i < image.rgba.size(); ++i)
    image.rgba[i] = static_cast<uint8_t>(i * 31);
  return image;
}

TEST(Png, EncodeDecodeKeepsEveryPixel) {
  Image image = Gradient(7, 5);
  Image back = Decode(Encode(image));
  EXPECT_EQ(back.width, 7u);
  EXPECT_EQ(back.height, 5u);
  EXPECT_EQ(back.rgba, image.rgba);
}

TEST(Png, DamagedOrOversizedDataIsRefused) {
  std::vector<uint8_t> good = Encode(Gradient(8, 8));
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<uint8_t> garbage = {1, 2, 3, 4, 5};
  EXPECT_THROW(Decode(truncated), PngError);
  EXPECT_THROW(Decode(garbage), PngError);
  EXPECT_THROW(Decode({}), PngError);

  Limits saved = GetLimits();
  SetLimits(Limits{4, 16});
  EXPECT_THROW(Decode(good), PngError);
  SetLimits(saved);
  EXPECT_NO_THROW(Decode(good));
}

TEST(Png, EncodingNeedsPixels) {
  EXPECT_THROW(Encode(Image{}), PngError);
  EXPECT_THROW(Encode(Image{2, 2, std::vector<uint8_t>(3)}), PngError);
}

}  // namespace
}  // namespace strilka::png
