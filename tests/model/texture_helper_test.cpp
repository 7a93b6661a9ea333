/*
 * Checks picture resizing in two ways: single samples worked out by hand, and whole results
 * against a slow reference. Columns makes pictures whose red values tell where a sample came from,
 * and Red reads them back. PlainBilinear computes the expected bytes for noise pictures, which the
 * resize must match exactly. Scaling changes the picture in place, so anything needed from the
 * source is taken beforehand. The processor count is shared by all scaling, and the test that
 * changes it ends by setting 0.
 */
#include "model/texture_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace strilka {
namespace {

Picture Columns(uint32_t w, uint32_t h) {
  // Each column's red value is 40 × column, so the sampled column can be read back.
  Picture p{"p", w, h, Pixels(size_t{w} * h * 4, 255)};
  for (uint32_t y = 0; y < h; ++y) {
    // Adding the row tells rows apart too. At 4 × 4 the largest value is 40 × 3 + 3 = 123; in
    // wider pictures the values wrap at 256, so column 7 gives 280 − 256 = 24 in the first row.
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
  // The longer side takes the size whether the picture shrinks or grows, and the shorter is cut to
  // a whole number, 153.6 to 153. For 4096 × 1 the short side would be 0.125 and is held at 1.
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

// The bilinear rule written out plainly, one channel at a time, in floats as the resize does.
std::vector<uint8_t> PlainBilinear(const Picture& p, int w2, int h2) {
  const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
  // This is (w − 1) / w2, kept as a reciprocal because another order of float operations may round
  // differently and change a byte. With a single column the quotient is infinite and rx becomes 0,
  // so every sample reads column 0.
  const float rx = 1.0f / (static_cast<float>(w2) / static_cast<float>(w - 1));
  const float ry = 1.0f / (static_cast<float>(h2) / static_cast<float>(h - 1));
  auto at = [&](int x, int y, int c) {
    return p.rgba[(static_cast<size_t>(y) * p.width + x) * 4 + c] * (1.0f / 255.0f);
  };
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  std::vector<uint8_t> out;
  for (int y = 0; y < h2; ++y) {
    float fy = ry * static_cast<float>(y);
    int yf = static_cast<int>(std::floor(fy));
    // With a side of one pixel the second neighbour would be index 1, past the edge; the limit
    // keeps it at 0.
    int y0 = std::min(yf, h - 1), y1 = std::min(yf + 1, h - 1);
    for (int x = 0; x < w2; ++x) {
      float fx = rx * static_cast<float>(x);
      int xf = static_cast<int>(std::floor(fx));
      int x0 = std::min(xf, w - 1), x1 = std::min(xf + 1, w - 1);
      for (int c = 0; c < 4; ++c) {
        float top = lerp(at(x0, y0, c), at(x1, y0, c), fx - static_cast<float>(xf));
        float bottom = lerp(at(x0, y1, c), at(x1, y1, c), fx - static_cast<float>(xf));
        float v = std::clamp(lerp(top, bottom, fy - static_cast<float>(yf)), 0.0f, 1.0f);
        // In the default rounding mode nearbyint takes halves to the even number, so 61.5 becomes
        // 62 and 60.5 becomes 60.
        out.push_back(static_cast<uint8_t>(std::nearbyint(v * 255.0f)));
      }
    }
  }
  return out;
}

TEST(TextureHelper, BilinearGivesExactlyThePlainRulesBytes) {
  // Pairs of source and target size: plain shrinking, one side growing while the other shrinks,
  // and a source one column wide.
  const std::pair<int, int> sizes[][2] = {{{37, 29}, {17, 13}},
                                          {{200, 150}, {51, 77}},
                                          {{9, 9}, {40, 3}},
                                          {{1, 7}, {6, 4}},
                                          {{301, 20}, {128, 9}}};
  uint32_t seed = 3;
  for (const auto& [from, to] : sizes) {
    Picture p{"noise", static_cast<uint32_t>(from.first), static_cast<uint32_t>(from.second),
              Pixels(static_cast<size_t>(from.first) * from.second * 4, 0)};
    // The unsigned product wraps at 32 bits, which is well defined, and the fixed seed repeats the
    // same noise in each run. The top byte is taken because the low bits of such a sequence repeat
    // after short periods.
    for (auto& b : p.rgba)
      b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    // Has to come before Scale, which overwrites the source.
    std::vector<uint8_t> expected = PlainBilinear(p, to.first, to.second);
    TextureHelper::Scale(p, to.first, to.second, true);
    EXPECT_EQ(std::vector<uint8_t>(p.rgba.begin(), p.rgba.end()), expected)
        << from.first << "x" << from.second << " to " << to.first << "x" << to.second;
  }
}

TEST(TextureHelper, PointSamplesTruncatedPositions) {
  Picture p = Columns(4, 4);
  TextureHelper::TextureScale::Point(p, 2, 2);
  EXPECT_EQ(Red(p, 0, 0), 0);
  // The step here is 4 / 2 = 2. The bilinear step of 1.5 would truncate to column 1 and give 40.
  EXPECT_EQ(Red(p, 1, 0), 80);  // column 2
  EXPECT_EQ(Red(p, 0, 1), 2);   // row 2
}

TEST(TextureHelper, OneProcessorGivesTheSameResultAsMany) {
  Picture many = Columns(37, 53);
  Picture one = many;
  // Large enough a result for several threads to take a band each.
  TextureHelper::SetProcessorCount(8);
  TextureHelper::Scale(many, 1031, 1029, true);
  TextureHelper::SetProcessorCount(1);
  TextureHelper::Scale(one, 1031, 1029, true);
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
