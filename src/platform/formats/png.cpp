#include "platform/formats/png.h"

#include <libdeflate.h>
#include <spng.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

uint32_t BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Byte-wise sums and averages of four bytes at once (no carry between the bytes).
uint32_t AddBytes(uint32_t a, uint32_t b) {
  return ((a & 0x7f7f7f7fu) + (b & 0x7f7f7f7fu)) ^ ((a ^ b) & 0x80808080u);
}
uint32_t AverageBytes(uint32_t a, uint32_t b) {
  return (a & b) + (((a ^ b) & 0xfefefefeu) >> 1);
}
uint32_t Load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store4(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}

#if defined(__SSE2__)
__m128i Load4x(const uint8_t* p) {
  return _mm_cvtsi32_si128(static_cast<int>(Load4(p)));
}
void Store4x(uint8_t* p, __m128i v) {
  Store4(p, static_cast<uint32_t>(_mm_cvtsi128_si32(v)));
}

// The 16-byte forms of the two filters the encoders choose most for four bytes a pixel. Each block of
// `in` is loaded before its block of `out` is stored, so `out` may lie a little before `in` in the same
// buffer.
void UnfilterSub4(const uint8_t* in, uint8_t* out, size_t length) {
  __m128i left = _mm_setzero_si128();  // the pixel before, in every lane
  size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
    x = _mm_add_epi8(x, left);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
    left = _mm_shuffle_epi32(x, 0xff);
  }
  for (; i < length; i += 4) {
    left = _mm_add_epi8(Load4x(in + i), left);
    Store4x(out + i, left);
  }
}

void UnfilterUp(const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t length) {
  size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(x, b));
  }
  for (; i < length; ++i)
    out[i] = static_cast<uint8_t>(in[i] + prior[i]);
}

// Paeth a pixel at a time, in 16-bit lanes: the predictor is the neighbour nearest to a + b - c.
void UnfilterPaeth4(const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t length) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;
  for (size_t i = 0; i < length; i += 4) {
    const __m128i b = _mm_unpacklo_epi8(Load4x(prior + i), zero);
    const __m128i x = _mm_unpacklo_epi8(Load4x(in + i), zero);
    const __m128i pb = _mm_sub_epi16(a, c);  // p - b
    const __m128i pa = _mm_sub_epi16(b, c);  // p - a
    const __m128i pc = _mm_add_epi16(pa, pb);
    const __m128i absA = _mm_max_epi16(pa, _mm_sub_epi16(zero, pa));
    const __m128i absB = _mm_max_epi16(pb, _mm_sub_epi16(zero, pb));
    const __m128i absC = _mm_max_epi16(pc, _mm_sub_epi16(zero, pc));
    // a when pa <= pb and pa <= pc, else b when pb <= pc, else c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(absA, absB), _mm_cmpgt_epi16(absA, absC));
    const __m128i notB = _mm_cmpgt_epi16(absB, absC);
    const __m128i bc = _mm_or_si128(_mm_and_si128(notB, c), _mm_andnot_si128(notB, b));
    const __m128i pred = _mm_or_si128(_mm_and_si128(notA, bc), _mm_andnot_si128(notA, a));
    a = _mm_and_si128(_mm_add_epi16(x, pred), _mm_set1_epi16(0xff));
    Store4x(out + i, _mm_packus_epi16(a, zero));
    c = b;
  }
}
#endif

// Undoes one row's filter from `in` into `out`; `prior` is the row above, already undone (zeros above the
// first). `out` may start a little before `in` in the same buffer (the rows are undone where they were
// inflated): every byte is read before a byte before it is written.
bool Unfilter(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t length,
              size_t bpp) {
  switch (filter) {
    case 0:
      std::memmove(out, in, length);
      return true;
    case 1:
#if defined(__SSE2__)
      if (bpp == 4) {
        UnfilterSub4(in, out, length);
        return true;
      }
#endif
      std::memmove(out, in, bpp);
      if (bpp == 4) {
        // A pixel at a time: each depends on the one before it.
        for (size_t i = 4; i < length; i += 4)
          Store4(out + i, AddBytes(Load4(in + i), Load4(out + i - 4)));
        return true;
      }
      for (size_t i = bpp; i < length; ++i)
        out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
      return true;
    case 2:
#if defined(__SSE2__)
      UnfilterUp(in, out, prior, length);
#else
      for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<uint8_t>(in[i] + prior[i]);
#endif
      return true;
    case 3:
      if (bpp == 4) {
        Store4(out, AddBytes(Load4(in), (Load4(prior) & 0xfefefefeu) >> 1));
        for (size_t i = 4; i < length; i += 4)
          Store4(out + i, AddBytes(Load4(in + i), AverageBytes(Load4(out + i - 4), Load4(prior + i))));
        return true;
      }
      for (size_t i = 0; i < bpp; ++i)
        out[i] = static_cast<uint8_t>(in[i] + (prior[i] >> 1));
      for (size_t i = bpp; i < length; ++i)
        out[i] = static_cast<uint8_t>(in[i] + ((out[i - bpp] + prior[i]) >> 1));
      return true;
    case 4:
#if defined(__SSE2__)
      if (bpp == 4) {
        UnfilterPaeth4(in, out, prior, length);
        return true;
      }
#endif
      for (size_t i = 0; i < length; ++i) {
        const int a = i >= bpp ? out[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        out[i] = static_cast<uint8_t>(in[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
      }
      return true;
    default:
      return false;
  }
}

// The general decoder's limit for an ancillary chunk.
constexpr uint32_t kMaxChunk = 1u << 20;
// The joined image data kept for the next picture, at most.
constexpr size_t kKeepJoined = 4u << 20;

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The common case of every picture the tools write and most others: 8-bit RGB or RGBA, not interlaced,
// every chunk intact. The chunks are walked and checked here and the image data inflated by libdeflate,
// about twice as fast as the general decoder. Anything else, and anything damaged, answers none, so that
// the general decoder gives its own result or error.
std::optional<Image> DecodeCommon(std::span<const uint8_t> data, const Limits& limits) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (data.size() < 8 + 25 || std::memcmp(data.data(), kSignature, 8) != 0) return std::nullopt;
  uint32_t width = 0, height = 0;
  size_t bpp = 0;
  std::span<const uint8_t> single;  // the image data when it is one chunk
  // …or several, joined in a buffer each thread keeps (but for a rare large picture's)
  thread_local std::vector<uint8_t> joined;
  struct Release {
    ~Release() {
      if (joined.capacity() > kKeepJoined) std::vector<uint8_t>().swap(joined);
      joined.clear();
    }
  } release;
  int idatChunks = 0;
  bool idatEnded = false, ended = false;
  for (size_t pos = 8; !ended;) {
    if (data.size() - pos < 12) return std::nullopt;
    const uint32_t length = BigEndian(&data[pos]);
    if (length > (1u << 31) - 1 || data.size() - pos - 12 < length) return std::nullopt;
    const uint8_t* type = &data[pos + 4];
    const uint8_t* body = &data[pos + 8];
    if (libdeflate_crc32(0, type, length + 4) != BigEndian(body + length)) return std::nullopt;
    const bool first = pos == 8;
    pos += 12 + length;
    const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
    if (first) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return std::nullopt;
      width = BigEndian(body);
      height = BigEndian(body + 4);
      const uint8_t depth = body[8], colour = body[9];
      if (depth != 8 || (colour != 2 && colour != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return std::nullopt;
      if (width == 0 || height == 0 || width > limits.maxWidth || height > limits.maxHeight)
        return std::nullopt;
      bpp = colour == 6 ? 4 : 3;
    } else if (isIdat) {
      if (idatEnded) return std::nullopt;
      if (idatChunks++ == 0) {
        single = {body, length};
      } else {
        if (idatChunks == 2) {
          // At most the rest of the file follows.
          joined.reserve(single.size() + (data.size() - pos) + length);
          joined.assign(single.begin(), single.end());
        }
        joined.insert(joined.end(), body, body + length);
      }
    } else {
      if (idatChunks > 0) idatEnded = true;
      if (std::memcmp(type, "IEND", 4) == 0) {
        ended = true;
      } else if (std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "IHDR", 4) == 0 ||
                 ((type[0] & 0x20) == 0 && std::memcmp(type, "PLTE", 4) != 0) || length > kMaxChunk) {
        // Transparency for a colour, a second header, a critical chunk it does not know, or more
        // than the general decoder would take.
        return std::nullopt;
      }
    }
  }
  if (idatChunks == 0) return std::nullopt;
  std::span<const uint8_t> compressed = idatChunks == 1 ? single : std::span<const uint8_t>(joined);

  const size_t stride = size_t{width} * bpp;
  const size_t filteredSize = (stride + 1) * height;
  const size_t pixelBytes = size_t{width} * height * 4;
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(
      libdeflate_alloc_decompressor());
  if (!inflater) return std::nullopt;
  // The rows are inflated into the picture's own memory and undone there, front to back, so that no
  // second buffer is filled: RGBA rows from the start (each row is undone one byte further left than the
  // one before), RGB ones at the end (a row becomes four bytes a pixel only once it has been read).
  Image image{width, height, {}};
  image.rgba.resize(std::max(filteredSize, pixelBytes));
  uint8_t* const pixels = image.rgba.data();
  uint8_t* const filtered = bpp == 4 ? pixels : pixels + (pixelBytes - filteredSize);
  // The data must fill the image exactly. Every chunk's checksum has been checked, the compressed data's
  // included, so the zlib stream's own checksum of the inflated data is not computed again (as the
  // general decoder is told); its header is checked as zlib has it, and its four bytes must be there.
  const uint8_t* z = compressed.data();
  const bool inflated = compressed.size() >= 6 && (z[0] & 0x0f) == 8 && (z[0] >> 4) <= 7 &&
                        ((z[0] << 8) | z[1]) % 31 == 0 && (z[1] & 0x20) == 0 &&
                        libdeflate_deflate_decompress(inflater.get(), z + 2, compressed.size() - 6, filtered,
                                                      filteredSize, nullptr) == LIBDEFLATE_SUCCESS;
  if (!inflated) return std::nullopt;
  std::vector<uint8_t> zeros(stride, 0), rows(bpp == 4 ? 0 : stride * 2);
  const uint8_t* prior = zeros.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = filtered + y * (stride + 1);
    uint8_t* out = pixels + size_t{y} * width * 4;
    // RGBA rows are undone straight into the picture; RGB ones into a row of their own first.
    uint8_t* row = bpp == 4 ? out : &rows[(y % 2) * stride];
    if (!Unfilter(in[0], in + 1, row, prior, stride, bpp)) return std::nullopt;
    prior = row;
    if (bpp == 3) {
      for (uint32_t x = 0; x < width; ++x) {
        out[x * 4] = row[x * 3];
        out[x * 4 + 1] = row[x * 3 + 1];
        out[x * 4 + 2] = row[x * 3 + 2];
        out[x * 4 + 3] = 255;
      }
    }
  }
  image.rgba.resize(pixelBytes);
  return image;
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
  if (std::optional<Image> common = DecodeCommon(data, GetLimits())) return std::move(*common);
  return DecodeWithLibrary(data);
}

Image DecodeWithLibrary(std::span<const uint8_t> data) {
  // Every chunk's checksum is checked, the compressed data's included, so the second checksum over
  // the inflated data adds nothing but time.
  Ctx ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
  if (!ctx) throw PngError("out of memory decoding a picture");
  Limits limits = GetLimits();
  spng_set_image_limits(ctx.get(), limits.maxWidth, limits.maxHeight);
  // Ancillary chunks are not needed; cap them so a hostile file cannot make us buffer much.
  spng_set_chunk_limits(ctx.get(), kMaxChunk, 8u << 20);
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
