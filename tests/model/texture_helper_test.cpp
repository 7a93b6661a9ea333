#include "model/texture_helper.h"

#include <gtest/gtest.h>

namespace strilka {
namespace {

Picture Columns(uint32_t w, uint32_t h) {
  // Each column's red value is 40 × column, so the sampled column can be read back.
  Picture p{"p", w, h, std::vector<uint8_t>(size_t{w} * h * 4, 255)};
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x)
      p.rgba[(size_t{y} * w + x) * 4] = static_cast<uint8_t>(40 * x + y);
  }
  return p;
}

uint8_t Red(const Picture& p, uint32_t x, uint32_t y) {
  return p.rgba[(size_t{y} * p.width + x) * 4];
}

TEST(TextureHelper, LongerSideBecomesTheSize) {
  struct Case {
    uint32_t w, h;
    int size;
    uint32_t outW, outH;
  };
  const Case cases[] = {{2000, 1000, 512, 512, 256},
                        {300, 1000, 512, 153, 512},
                        {100, 50, 512, 512, 256},
                        {10, 10, 4, 4, 4},
                        {4096, 1, 512, 512, 1}};
  for (const auto& c : cases) {
    Picture p = Columns(c.w, c.h);
    TextureHelper::Scale(p, c.size, true);
    EXPECT_EQ(p.width, c.outW);
    EXPECT_EQ(p.height, c.outH);
    EXPECT_TRUE(p.HasPixels());
  }
}

TEST(TextureHelper, BilinearSamplesAtTheRatio) {
  // 4 × 4 to 2 × 2: ratio 1.5, so x = 1 mixes columns 1 and 2 half and half.
  Picture p = Columns(4, 4);
  TextureHelper::TextureScale::Bilinear(p, 2, 2);
  EXPECT_EQ(Red(p, 0, 0), 0);
  EXPECT_EQ(Red(p, 1, 0), 60);  // (40 + 80) / 2
  EXPECT_EQ(Red(p, 0, 1), 2);   // rows 1 and 2 half and half: (1 + 2) / 2 = 1.5 → 2
  EXPECT_EQ(Red(p, 1, 1), 62);  // 60 + 1.5, rounded half to even
}

TEST(TextureHelper, PointSamplesTruncatedPositions) {
  Picture p = Columns(4, 4);
  TextureHelper::TextureScale::Point(p, 2, 2);
  EXPECT_EQ(Red(p, 0, 0), 0);
  EXPECT_EQ(Red(p, 1, 0), 80);  // column 2
  EXPECT_EQ(Red(p, 0, 1), 2);   // row 2
}

TEST(TextureHelper, OneProcessorGivesTheSameResultAsMany) {
  Picture many = Columns(37, 53);
  Picture one = many;
  TextureHelper::SetProcessorCount(8);
  TextureHelper::Scale(many, 31, 29, true);
  TextureHelper::SetProcessorCount(1);
  TextureHelper::Scale(one, 31, 29, true);
  TextureHelper::SetProcessorCount(0);
  EXPECT_EQ(one.rgba, many.rgba);
}

TEST(TextureHelper, OutsideTheDomainIsSafe) {
  Picture line = Columns(1, 5);  // no neighbour column to read
  TextureHelper::Scale(line, 3, 9, true);
  EXPECT_EQ(line.width, 3u);
  Picture empty;
  EXPECT_THROW(TextureHelper::Scale(empty, 10, true), std::invalid_argument);
}

}  // namespace
}  // namespace strilka
