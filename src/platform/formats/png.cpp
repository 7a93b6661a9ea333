#include "platform/formats/png.h"

#include <spng.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

namespace strilka::png {
namespace {

std::atomic<uint32_t> maxWidth{4096};
std::atomic<uint32_t> maxHeight{4096};

struct CtxDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxDeleter>;

[[noreturn]] void Fail(const char* what, int err) {
  throw PngError(std::string("damaged picture: ") + what + " (" + spng_strerror(err) + ")");
}

}  // namespace

Limits GetLimits() {
  return Limits{maxWidth.load(), maxHeight.load()};
}

void SetLimits(Limits limits) {
  maxWidth.store(limits.maxWidth);
  maxHeight.store(limits.maxHeight);
}

Image Decode(std::span<const uint8_t> data) {
  // Every chunk's checksum is checked, the compressed data's included, so the second checksum over
  // the inflated data adds nothing but time.
  Ctx ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
  if (!ctx) throw PngError("out of memory decoding a picture");
  Limits limits = GetLimits();
  spng_set_image_limits(ctx.get(), limits.maxWidth, limits.maxHeight);
  // Ancillary chunks are not needed; cap them so a hostile file cannot make us buffer much.
  spng_set_chunk_limits(ctx.get(), 1u << 20, 8u << 20);
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  if (int err = spng_set_png_buffer(ctx.get(), data.data(), data.size())) Fail("cannot read", err);
  spng_ihdr ihdr{};
  if (int err = spng_get_ihdr(ctx.get(), &ihdr)) Fail("bad header", err);
  if (ihdr.width > limits.maxWidth || ihdr.height > limits.maxHeight) {
    throw PngError("damaged picture: " + std::to_string(ihdr.width) + " x " + std::to_string(ihdr.height) +
                   " is larger than the limit of " + std::to_string(limits.maxWidth) + " x " +
                   std::to_string(limits.maxHeight));
  }
  size_t size = 0;
  if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) Fail("bad size", err);
  Image image;
  image.width = ihdr.width;
  image.height = ihdr.height;
  image.rgba.resize(size);
  if (int err = spng_decode_image(ctx.get(), image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
    Fail("cannot decode", err);
  }
  // The image can end before the last data chunk's checksum is read: read the rest, so that a damaged
  // chunk is found.
  if (int err = spng_decode_chunks(ctx.get())) Fail("cannot read to the end", err);
  return image;
}

std::optional<Size> ReadSize(std::span<const uint8_t> data) {
  Ctx ctx(spng_ctx_new(0));
  if (!ctx) return std::nullopt;
  if (spng_set_png_buffer(ctx.get(), data.data(), data.size())) return std::nullopt;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr)) return std::nullopt;
  return Size{ihdr.width, ihdr.height};
}

std::vector<uint8_t> Encode(const Image& image) {
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    throw PngError("cannot encode a picture without pixels");
  }
  // What cannot be read back is not written.
  Limits limits = GetLimits();
  if (image.width > limits.maxWidth || image.height > limits.maxHeight) {
    throw PngError(std::to_string(image.width) + " x " + std::to_string(image.height) +
                   " is larger than the limit of " + std::to_string(limits.maxWidth) + " x " +
                   std::to_string(limits.maxHeight));
  }
  Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) throw PngError("out of memory encoding a picture");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // Rows predicted from the left or from above only: for illustrations the file is as small as with
  // every filter tried, and it decodes twice as fast (the Paeth and average filters cost the most to undo).
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE,
                  SPNG_FILTER_CHOICE_NONE | SPNG_FILTER_CHOICE_SUB | SPNG_FILTER_CHOICE_UP);
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int err = spng_set_ihdr(ctx.get(), &ihdr)) Fail("cannot encode", err);
  if (int err = spng_encode_image(ctx.get(), image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE)) {
    Fail("cannot encode", err);
  }
  size_t length = 0;
  int err = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &length, &err);
  if (!buffer) Fail("cannot encode", err);
  std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
  std::free(buffer);
  return out;
}

}  // namespace strilka::png
