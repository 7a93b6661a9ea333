/*
 * Checks the picture decoder against files written by Encode, by the spng library with chosen
 * filters, and by a rewriter that splits the image data. Decode and DecodeWithLibrary must agree
 * on the same pixels, and bad input must raise PngError. The size limits and the store of kept
 * pixel memory are shared by the whole process, so the tests that touch them put the limits back
 * or empty the store.
 */
#include "platform/formats/png.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace strilka::png {
namespace {

// Bytes step by 31 and wrap at 256, so byte 9 is 279 - 256 = 23. As 31 is odd, 256 bytes pass
// before a value repeats, and swapped channels or shifted rows show up. Alpha varies too.
Image Gradient(uint32_t w, uint32_t h) {
  Image image{w, h, Pixels(size_t{w} * h * 4, 0)};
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

// A PNG of 8-bit RGB or RGBA rows, filtered the given way.
std::vector<uint8_t> EncodeWith(const Image& image, bool alpha, int filters) {
  std::vector<uint8_t> in;
  // Every fourth byte is alpha; leaving it out packs the rows as three bytes a pixel.
  for (size_t i = 0; i < image.rgba.size(); ++i)
    if (alpha || i % 4 != 3) in.push_back(image.rgba[i]);
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx, SPNG_FILTER_CHOICE, filters);
  spng_ihdr ihdr{image.width,
                 image.height,
                 8,
                 static_cast<uint8_t>(alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR),
                 0,
                 0,
                 0};
  spng_set_ihdr(ctx, &ihdr);
  // SPNG_FMT_PNG means the input already has the header's layout, so its size must be width ×
  // height × 4 with alpha, or × 3 without.
  EXPECT_EQ(spng_encode_image(ctx, in.data(), in.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  size_t length = 0;
  int err = 0;
  // The library hands this buffer over to the caller: it is copied and then released with free,
  // apart from the context.
  auto* bytes = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &length, &err));
  std::vector<uint8_t> out(bytes, bytes + length);
  std::free(bytes);
  spng_ctx_free(ctx);
  return out;
}

// PNG stores its numbers with the high byte first: 00 00 01 02 is 258.
uint32_t Be(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
void PutBe(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8)
    out.push_back(static_cast<uint8_t>(v >> s));
}

// The same file with its image data split over two chunks, as other writers lay it out.
std::vector<uint8_t> SplitImageData(const std::vector<uint8_t>& file) {
  // The eight bytes of signature are not a chunk and are copied as they are.
  std::vector<uint8_t> out(file.begin(), file.begin() + 8);
  // Length, type and checksum take 12 bytes even in a chunk without data, so fewer bytes than that
  // end the walk.
  for (size_t pos = 8; pos + 12 <= file.size();) {
    const uint32_t length = Be(&file[pos]);
    // Writes one chunk of the current chunk's type with n data bytes starting at `from`. The
    // checksum covers type and data but not the length, so each half needs a new one.
    auto chunk = [&](size_t from, uint32_t n) {
      PutBe(out, n);
      std::vector<uint8_t> typed(file.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                 file.begin() + static_cast<std::ptrdiff_t>(pos + 8));
      typed.insert(typed.end(), file.begin() + static_cast<std::ptrdiff_t>(from),
                   file.begin() + static_cast<std::ptrdiff_t>(from + n));
      out.insert(out.end(), typed.begin(), typed.end());
      PutBe(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    };
    if (std::equal(file.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                   file.begin() + static_cast<std::ptrdiff_t>(pos + 8), "IDAT")) {
      chunk(pos + 8, length / 2);
      // Takes the remainder, so an odd length loses nothing: 101 bytes become 50 and 51.
      chunk(pos + 8 + length / 2, length - length / 2);
    } else {
      chunk(pos + 8, length);
    }
    pos += 12 + length;
  }
  return out;
}

TEST(Png, EveryFilterAndBothTruecolourKindsDecodeToTheSamePixelsBothWays) {
  // Rows of a whole number of 16-byte blocks, with a few pixels over, shorter than one block, and one
  // pixel wide; enough rows that the rows are undone well to the left of where they were inflated.
  const std::pair<uint32_t, uint32_t> sizes[] = {{37, 23}, {8, 40}, {3, 19}, {1, 5}};
  const int filters[] = {SPNG_FILTER_CHOICE_NONE, SPNG_FILTER_CHOICE_SUB,   SPNG_FILTER_CHOICE_UP,
                         SPNG_FILTER_CHOICE_AVG,  SPNG_FILTER_CHOICE_PAETH, SPNG_FILTER_CHOICE_ALL};
  for (const auto& [w, h] : sizes) {
    Image image{w, h, Pixels(size_t{w} * h * 4, 0)};
    uint32_t x = 11;
    // Mixes a regular pattern with pseudo-random bytes. Five and four share no factor, so the
    // regular bytes fall on all four channels in turn.
    for (size_t i = 0; i < image.rgba.size(); ++i)
      image.rgba[i] =
          i % 5 == 0 ? static_cast<uint8_t>(i) : static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    for (bool alpha : {true, false}) {
      Image expected = image;
      // An RGB file carries no alpha, so its pixels must come back fully opaque whatever the
      // source had.
      if (!alpha) {
        for (size_t i = 3; i < expected.rgba.size(); i += 4)
          expected.rgba[i] = 255;
      }
      for (int f : filters) {
        const std::string what = std::to_string(w) + "x" + std::to_string(h) + " alpha " +
                                 std::to_string(alpha) + " filters " + std::to_string(f);
        std::vector<uint8_t> file = EncodeWith(image, alpha, f);
        for (const auto& kind : {file, SplitImageData(file)}) {
          EXPECT_EQ(Decode(kind).rgba, expected.rgba) << what;
          // The same file through the library's decoder tells a fault in Decode from one in the
          // file made here.
          EXPECT_EQ(DecodeWithLibrary(kind).rgba, expected.rgba) << what;
        }
        // Cut inside the image data: refused either way.
        std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
        EXPECT_THROW(Decode(cut), PngError) << what;
      }
    }
  }
}

TEST(Png, DamagedOrOversizedDataIsRefused) {
  std::vector<uint8_t> good = Encode(Gradient(8, 8));
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<uint8_t> garbage = {1, 2, 3, 4, 5};
  EXPECT_THROW(Decode(truncated), PngError);
  EXPECT_THROW(Decode(garbage), PngError);
  EXPECT_THROW(Decode({}), PngError);

  Limits saved = GetLimits();
  // The good 8 × 8 picture must now be refused for its size alone. The limits outlast this test,
  // so they are put back before the last check, which shows that the file itself was fine.
  SetLimits(Limits{4, 16});
  EXPECT_THROW(Decode(good), PngError);
  SetLimits(saved);
  EXPECT_NO_THROW(Decode(good));
}

// Decoded pictures' memory is kept for the next ones, but only a few megabytes of it.
TEST(Png, PixelMemoryIsKeptForTheNextPictureWithinALimit) {
  // Pictures from earlier tests may have left memory behind, and the exact counts below need a
  // start from zero.
  pixel_blocks::ReleaseKept();
  ASSERT_EQ(pixel_blocks::Kept(), 0u);
  { Pixels picture(1u << 20); }
  const size_t kept = pixel_blocks::Kept();
  EXPECT_EQ(kept, 1u << 20);
  {
    Pixels again(1u << 20);
    // While the picture lives, its megabyte must be missing from the store; a fresh block would
    // leave the count unchanged.
    EXPECT_LE(pixel_blocks::Kept() + (1u << 20), kept);  // taken from those kept, not fresh
  }
  {
    // Ten blocks of 2 MB are 20 MB, more than the store may hold. Once all are released, between
    // 12 and 16 MB may remain.
    std::vector<Pixels> many;
    for (int i = 0; i < 10; ++i)
      many.emplace_back(size_t{2} << 20);
  }
  EXPECT_GE(pixel_blocks::Kept(), size_t{12} << 20);
  EXPECT_LE(pixel_blocks::Kept(), size_t{16} << 20);
  const size_t full = pixel_blocks::Kept();
  { Pixels large(size_t{17} << 20); }
  // A block of 17 MB is larger than the whole limit: it is not kept, and it pushes out nothing
  // that was.
  EXPECT_EQ(pixel_blocks::Kept(), full);
  pixel_blocks::ReleaseKept();
  EXPECT_EQ(pixel_blocks::Kept(), 0u);
}

TEST(Png, EncodingNeedsPixels) {
  EXPECT_THROW(Encode(Image{}), PngError);
  // A 2 × 2 picture needs 16 bytes and has 3; encoding it unchecked would read past its pixels.
  EXPECT_THROW(Encode(Image{2, 2, Pixels(3, 0)}), PngError);
}

}  // namespace
}  // namespace strilka::png
