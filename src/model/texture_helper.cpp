#include "model/texture_helper.h"

#include <sched.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__clang__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace strilka {
namespace {

struct Color {
  float r, g, b, a;
};

// Shared state of one resize. The source stays in bytes and each read converts to 0..1 floats, which
// gives the same values as a float copy of the whole source without its memory.
struct ScaleState {
  const uint8_t* texColors = nullptr;
  uint8_t* out = nullptr;  // the new pixels, written as bytes by each band
  int w = 0;
  int h = 0;
  int w2 = 0;
  int last = 0;
  float ratioX = 0;
  float ratioY = 0;
};

std::mutex resizeMutex;  // one resize at a time
std::atomic<unsigned> processorOverride{0};

struct ThreadData {
  int start;
  int end;
};

inline Color Source(const ScaleState& s, int index) {
  const uint8_t* p = s.texColors + static_cast<size_t>(index) * 4;
  constexpr float k = 1.0f / 255.0f;
  return Color{p[0] * k, p[1] * k, p[2] * k, p[3] * k};
}

inline uint8_t ToByte(float c) {
  float clamped = std::clamp(c, 0.0f, 1.0f);
  // Rounded to nearest, ties to even, as nearbyint does: adding and taking away 1.5 × 2²³ leaves the
  // rounded value of anything in 0..255, without a library call per channel.
  constexpr float kRound = 12582912.0f;
  return static_cast<uint8_t>((clamped * 255.0f + kRound) - kRound);
}

inline void Put(uint8_t* out, const Color& c) {
  out[0] = ToByte(c.r);
  out[1] = ToByte(c.g);
  out[2] = ToByte(c.b);
  out[3] = ToByte(c.a);
}

inline Color Lerp(const Color& c1, const Color& c2, float t) {
  return Color{c1.r + (c2.r - c1.r) * t, c1.g + (c2.g - c1.g) * t, c1.b + (c2.b - c1.b) * t,
               c1.a + (c2.a - c1.a) * t};
}

void PointScale(ScaleState& s, ThreadData band) {
  for (int y = band.start; y < band.end; ++y) {
    float rowStart = static_cast<float>(static_cast<int>(s.ratioY * static_cast<float>(y)) * s.w);
    uint8_t* out = s.out + static_cast<size_t>(y) * static_cast<size_t>(s.w2) * 4;
    for (int x = 0; x < s.w2; ++x) {
      // Float rounding on very large pictures could step past the last pixel.
      int index = std::min(static_cast<int>(rowStart + s.ratioX * static_cast<float>(x)), s.last);
      // A byte read as a float and rounded back is the same byte.
      std::memcpy(out + static_cast<size_t>(x) * 4, s.texColors + static_cast<size_t>(index) * 4, 4);
    }
  }
}

// Where each new column reads: the two source columns and the weight between them, the same for every row.
struct Column {
  int x0, x1;
  float tx;
};

#if defined(__SSE2__)
// One new row with the four channels of a pixel side by side: the same float operations in the same
// order as the plain code below, so the same bytes.
__m128 Pixel(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  const __m128i zero = _mm_setzero_si128();
  __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
  return _mm_mul_ps(_mm_cvtepi32_ps(wide), _mm_set1_ps(1.0f / 255.0f));
}
__m128 LerpPs(__m128 a, __m128 b, __m128 t) {
  return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t));
}
struct Rows {
  const uint8_t* row0;
  const uint8_t* row1;
  float ty;
  uint8_t* out;
};

Rows RowsOf(const ScaleState& s, int y, float fy) {
  const int yFloor = static_cast<int>(std::floor(fy));
  return {s.texColors + static_cast<size_t>(std::min(yFloor, s.h - 1)) * static_cast<size_t>(s.w) * 4,
          s.texColors + static_cast<size_t>(std::min(yFloor + 1, s.h - 1)) * static_cast<size_t>(s.w) * 4,
          fy - static_cast<float>(yFloor), s.out + static_cast<size_t>(y) * static_cast<size_t>(s.w2) * 4};
}

// The new columns from `x` to the end of the row.
void BilinearRowSse2(const ScaleState& s, const std::vector<Column>& columns, const Rows& r, int x) {
  const __m128 ty = _mm_set1_ps(r.ty);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f);
  const __m128 round = _mm_set1_ps(12582912.0f);
  for (; x < s.w2; ++x) {
    const Column& c = columns[static_cast<size_t>(x)];
    const __m128 tx = _mm_set1_ps(c.tx);
    const size_t i0 = static_cast<size_t>(c.x0) * 4, i1 = static_cast<size_t>(c.x1) * 4;
    __m128 top = LerpPs(Pixel(r.row0 + i0), Pixel(r.row0 + i1), tx);
    __m128 bottom = LerpPs(Pixel(r.row1 + i0), Pixel(r.row1 + i1), tx);
    __m128 v = _mm_min_ps(_mm_max_ps(LerpPs(top, bottom, ty), zero), one);
    v = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(v, scale), round), round);
    __m128i bytes = _mm_cvttps_epi32(v);
    bytes = _mm_packs_epi32(bytes, bytes);
    bytes = _mm_packus_epi16(bytes, bytes);
    const int32_t packed = _mm_cvtsi128_si32(bytes);
    std::memcpy(r.out + static_cast<size_t>(x) * 4, &packed, 4);
  }
}

#if defined(__x86_64__) && defined(__clang__)
// Two new pixels a step, eight channels side by side, with the same float operations per channel as
// the SSE2 code (no fused multiply-add: not enabled), so the same bytes. A new pixel's two source
// columns are neighbours everywhere but at the right edge: one eight-byte read gives both. Returns the
// first column left for the SSE2 code.
// The left and right source pixels of two new pixels at byte offsets a and b, as 0..1 floats.
__attribute__((target("avx2"))) inline void PairAvx2(const uint8_t* row, size_t a, size_t b, __m256 k,
                                                     __m256& left, __m256& right) {
  int64_t va, vb;
  std::memcpy(&va, row + a, 8);
  std::memcpy(&vb, row + b, 8);
  // [a0 a1 b0 b1] → [a0 b0 a1 b1]: the left pixels, then the right ones
  const __m128i both = _mm_shuffle_epi32(_mm_set_epi64x(vb, va), _MM_SHUFFLE(3, 1, 2, 0));
  left = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(both)), k);
  right = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(both, 8))), k);
}
__attribute__((target("avx2"))) inline __m256 LerpAvx2(__m256 a, __m256 b, __m256 t) {
  return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}
__attribute__((target("avx2"))) int BilinearRowAvx2(const ScaleState& s, const std::vector<Column>& columns,
                                                    const Rows& r) {
  const __m256 ty = _mm256_set1_ps(r.ty), k = _mm256_set1_ps(1.0f / 255.0f);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(255.0f);
  const __m256 round = _mm256_set1_ps(12582912.0f);
  int x = 0;
  for (; x + 2 <= s.w2; x += 2) {
    const Column& a = columns[static_cast<size_t>(x)];
    const Column& b = columns[static_cast<size_t>(x) + 1];
    if (a.x1 != a.x0 + 1 || b.x1 != b.x0 + 1) break;
    const size_t ia = static_cast<size_t>(a.x0) * 4, ib = static_cast<size_t>(b.x0) * 4;
    const __m256 tx = _mm256_set_m128(_mm_set1_ps(b.tx), _mm_set1_ps(a.tx));
    __m256 l0, r0, l1, r1;
    PairAvx2(r.row0, ia, ib, k, l0, r0);
    PairAvx2(r.row1, ia, ib, k, l1, r1);
    __m256 v = LerpAvx2(LerpAvx2(l0, r0, tx), LerpAvx2(l1, r1, tx), ty);
    v = _mm256_min_ps(_mm256_max_ps(v, zero), one);
    v = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(v, scale), round), round);
    const __m256i ints = _mm256_cvttps_epi32(v);
    __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(ints), _mm256_extracti128_si256(ints, 1));
    const __m128i bytes = _mm_packus_epi16(words, words);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r.out + static_cast<size_t>(x) * 4), bytes);
  }
  return x;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif
#endif

void BilinearScale(ScaleState& s, ThreadData band) {
  std::vector<Column> columns(static_cast<size_t>(s.w2));
  for (int x = 0; x < s.w2; ++x) {
    float fx = s.ratioX * static_cast<float>(x);
    int xFloor = static_cast<int>(std::floor(fx));
    columns[static_cast<size_t>(x)] = {std::min(xFloor, s.w - 1), std::min(xFloor + 1, s.w - 1),
                                       fx - static_cast<float>(xFloor)};
  }
  for (int y = band.start; y < band.end; ++y) {
    float fy = s.ratioY * static_cast<float>(y);
#if defined(__SSE2__)
    {
      const Rows rows = RowsOf(s, y, fy);
      int x = 0;
#if defined(__x86_64__) && defined(__clang__)
      if (HasAvx2()) x = BilinearRowAvx2(s, columns, rows);
#endif
      BilinearRowSse2(s, columns, rows, x);
      continue;
    }
#endif
    int yFloor = static_cast<int>(std::floor(fy));
    // A source one pixel high or wide has no neighbour to read: clamp instead of reading past it.
    int y0 = std::min(yFloor, s.h - 1) * s.w;
    int y1 = std::min(yFloor + 1, s.h - 1) * s.w;
    float ty = fy - static_cast<float>(yFloor);
    uint8_t* out = s.out + static_cast<size_t>(y) * static_cast<size_t>(s.w2) * 4;
    for (int x = 0; x < s.w2; ++x) {
      const Column& c = columns[static_cast<size_t>(x)];
      Color top = Lerp(Source(s, y0 + c.x0), Source(s, y0 + c.x1), c.tx);
      Color bottom = Lerp(Source(s, y1 + c.x0), Source(s, y1 + c.x1), c.tx);
      Put(out + static_cast<size_t>(x) * 4, Lerp(top, bottom, ty));
    }
  }
}

// The cores this process may run on (its affinity), not every core of the machine.
unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

void ThreadedScale(Picture& picture, int newWidth, int newHeight, bool useBilinear) {
  if (newWidth <= 0 || newHeight <= 0) throw std::invalid_argument("picture size must be positive");
  if (!picture.HasPixels()) throw std::invalid_argument("cannot rescale a picture without pixels");
  std::lock_guard lock(resizeMutex);
  ScaleState s;
  s.texColors = picture.rgba.data();
  Pixels out(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * 4, 0);
  s.out = out.data();
  const int width = static_cast<int>(picture.width);
  const int height = static_cast<int>(picture.height);
  if (useBilinear) {
    s.ratioX = 1.0f / (static_cast<float>(newWidth) / static_cast<float>(width - 1));
    s.ratioY = 1.0f / (static_cast<float>(newHeight) / static_cast<float>(height - 1));
  } else {
    s.ratioX = static_cast<float>(width) / static_cast<float>(newWidth);
    s.ratioY = static_cast<float>(height) / static_cast<float>(newHeight);
  }
  s.w = width;
  s.h = height;
  s.w2 = newWidth;
  s.last = width * height - 1;

  unsigned processors = processorOverride.load();
  if (processors == 0) processors = UsableCores();
  // A thread pays only for a large result: starting one costs about what a quarter of a megapixel
  // takes on one core (a 512 × 512 result is faster on one thread).
  constexpr int64_t kPixelsPerThread = 512 * 512;
  const int64_t pixels = int64_t{newWidth} * newHeight;
  const int cores = static_cast<int>(
      std::min<int64_t>({processors, newHeight, std::max<int64_t>(1, pixels / kPixelsPerThread)}));
  auto run = useBilinear ? BilinearScale : PointScale;
  if (cores > 1) {
    const int slice = newHeight / cores;
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<size_t>(cores - 1));
    for (int i = 0; i < cores - 1; ++i) {
      workers.emplace_back([&s, run, band = ThreadData{slice * i, slice * (i + 1)}] { run(s, band); });
    }
    run(s, ThreadData{slice * (cores - 1), newHeight});
    // Joining the workers stands for counting finished bands: the caller resumes when all are done.
  } else {
    run(s, ThreadData{0, newHeight});
  }

  picture.width = static_cast<uint32_t>(newWidth);
  picture.height = static_cast<uint32_t>(newHeight);
  picture.rgba = std::move(out);
}

}  // namespace

void TextureHelper::Scale(Picture& picture, int width, int height, bool bilinear) {
  ThreadedScale(picture, width, height, bilinear);
}

void TextureHelper::Scale(Picture& picture, int size, bool bilinear) {
  if (!picture.HasPixels()) throw std::invalid_argument("cannot rescale a picture without pixels");
  float r = static_cast<float>(picture.width) / static_cast<float>(picture.height);
  if (r >= 1) {
    Scale(picture, size, std::max(1, static_cast<int>(static_cast<float>(size) / r)), bilinear);
  } else {
    Scale(picture, std::max(1, static_cast<int>(r * static_cast<float>(size))), size, bilinear);
  }
}

void TextureHelper::TextureScale::Point(Picture& picture, int newWidth, int newHeight) {
  ThreadedScale(picture, newWidth, newHeight, false);
}

void TextureHelper::TextureScale::Bilinear(Picture& picture, int newWidth, int newHeight) {
  ThreadedScale(picture, newWidth, newHeight, true);
}

void TextureHelper::SetProcessorCount(unsigned count) {
  processorOverride.store(count);
}

}  // namespace strilka
