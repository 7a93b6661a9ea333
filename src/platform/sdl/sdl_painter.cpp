#include "platform/sdl/sdl_painter.h"

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#include <immintrin.h>
#define STRILKA_AVX2_COPY 1
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace strilka {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

SDL_Color ToSdl(const Rgba& c) {
  auto b = [](float f) { return static_cast<Uint8>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  return SDL_Color{b(c.r), b(c.g), b(c.b), b(c.a)};
}

}  // namespace

SdlPainter::SdlPainter(SDL_Window* window) : present_(true) {
  renderer_ = SDL_CreateRenderer(
      window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_)
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) Fail("cannot create a renderer");
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SdlPainter::SdlPainter(int width, int height) {
  ResizeOffscreen(width, height);
}

void SdlPainter::ResizeOffscreen(int width, int height) {
  FinishMeshes();
  for (auto& [id, t] : textures_)
    SDL_DestroyTexture(t);
  textures_.clear();
  pixels_.clear();
  ForgetStretched(0);
  ForgetMeshes();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) Fail("cannot create the offscreen surface");
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) Fail("cannot create the software renderer");
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SdlPainter::~SdlPainter() {
  FinishMeshes();
  ForgetStretched(0);
  ForgetMeshes();
  for (auto& [id, t] : textures_)
    SDL_DestroyTexture(t);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

PixelRect SdlPainter::Viewport() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  // The game lays itself out for the whole window, whatever its shape.
  return PixelRect{0, 0, w, h};
}

Vec2 SdlPainter::OutputSize() const {
  const PixelRect v = Viewport();
  return {static_cast<float>(v.w), static_cast<float>(v.h)};
}

void SdlPainter::TargetWindow() {
  SDL_SetRenderTarget(renderer_, nullptr);
  if (!present_) return;
  const PixelRect v = Viewport();
  const SDL_Rect r{v.x, v.y, v.w, v.h};
  SDL_RenderSetViewport(renderer_, &r);
}

void SdlPainter::Begin(const Rgba& clear) {
  TargetWindow();
  target_ = 0;
  clips_.clear();
  baseClips_ = 0;
  SDL_RenderSetClipRect(renderer_, nullptr);
  clear_ = clear;
  clearPending_ = true;
}

void SdlPainter::BeginRegion(const Rgba& clear, const Rect& region) {
  Begin(clear);
  if (!surface_) return;  // a window redraws everything
  clips_.push_back(region);
  baseClips_ = 1;
  ApplyClip();
  // The clear, only inside the region (the lazy clear would take the whole surface).
  clearPending_ = false;
  if (!FillOffscreen(region.x, region.y, region.width, region.height, clear)) {
    const SDL_Color c = ToSdl(clear);
    const SDL_FRect r{region.x, region.y, region.width, region.height};
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }
}

void SdlPainter::ClearNow() {
  if (!clearPending_) return;
  clearPending_ = false;
  SDL_Color c = ToSdl(clear_);
  if (surface_ && c.a == 255 && target_ == 0 && clips_.empty()) {
    FillOffscreen(0, 0, static_cast<float>(surface_->w), static_cast<float>(surface_->h), clear_);
    return;
  }
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  TargetWindow();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer_);
  if (target) {
    SDL_SetRenderTarget(renderer_, target);
  }
  ApplyClip();
}

void SdlPainter::End() {
  FinishMeshes();
  ClearNow();
  if (present_) SDL_RenderPresent(renderer_);
}

TextureId SdlPainter::CreateTexture(uint32_t width, uint32_t height, const uint8_t* rgba) {
  // Offscreen, textures are kept in the surface's own layout: the software renderer then blends them
  // without converting every pixel of every copy.
  const Uint32 format = surface_ ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32;
  SDL_Texture* t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, static_cast<int>(width),
                                     static_cast<int>(height));
  if (!t) Fail("cannot create a texture");
  if (rgba && format == SDL_PIXELFORMAT_RGBA32) {
    SDL_UpdateTexture(t, nullptr, rgba, static_cast<int>(width * 4));
  } else if (rgba) {
    // Converted once, into the copy that is kept.
    Pixels& kept = pixels_[next_];
    kept.w = static_cast<int>(width);
    kept.h = static_cast<int>(height);
    kept.argb.resize(size_t{width} * height);
    SDL_ConvertPixels(static_cast<int>(width), static_cast<int>(height), SDL_PIXELFORMAT_RGBA32, rgba,
                      static_cast<int>(width * 4), format, kept.argb.data(), static_cast<int>(width * 4));
    SDL_UpdateTexture(t, nullptr, kept.argb.data(), static_cast<int>(width * 4));
  }
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return Keep(t);
}

TextureId SdlPainter::Keep(SDL_Texture* texture) {
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  TextureId id = next_++;
  textures_[id] = texture;
  return id;
}

void SdlPainter::DestroyTexture(TextureId id) {
  FinishMeshes();  // none is made from a texture that is gone
  auto it = textures_.find(id);
  if (it == textures_.end()) return;
  SDL_DestroyTexture(it->second);
  textures_.erase(it);
  pixels_.erase(id);
  ForgetStretched(id);
}

Vec2 SdlPainter::TextureSize(TextureId id) const {
  auto it = textures_.find(id);
  if (it == textures_.end()) return {};
  int w = 0, h = 0;
  SDL_QueryTexture(it->second, nullptr, nullptr, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

TextureId SdlPainter::CreateTarget(uint32_t width, uint32_t height) {
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, surface_ ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32,
                        SDL_TEXTUREACCESS_TARGET, static_cast<int>(width), static_cast<int>(height));
  if (!t) Fail("cannot create a render target");
  return Keep(t);
}

void SdlPainter::SetTarget(TextureId target) {
  ClearNow();
  auto it = textures_.find(target);
  if (it == textures_.end())
    TargetWindow();
  else
    SDL_SetRenderTarget(renderer_, it->second);
  target_ = it == textures_.end() ? 0 : target;
}

namespace {

// One colour over `count` pixels of the surface, as the renderer's fill does it.
void FillSpan(Uint8* p, int count, SDL_Color c) {
  if (c.a == 255) {
    // Plain stores (the renderer's own fill bypasses the cache, so what is drawn over it next is slow).
    const Uint32 pixel = (Uint32{c.a} << 24) | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
    std::fill_n(reinterpret_cast<Uint32*>(p), count, pixel);
    return;
  }
  // The renderer's own blend of a fill: source over destination, in bytes, each product divided by 255
  // (as (x + 1 + (x >> 8)) >> 8, which is x / 255 for every product of two bytes).
  const unsigned a = c.a, inv = 255u - c.a;
  auto div255 = [](unsigned x) { return (x + 1 + (x >> 8)) >> 8; };
  // Bytes of a pixel in memory: blue, green, red, alpha.
  const unsigned add[4] = {div255(c.b * a), div255(c.g * a), div255(c.r * a), a};
  int i = 0;
#if defined(__SSE2__)
  const __m128i vinv = _mm_set1_epi16(static_cast<short>(inv)), one = _mm_set1_epi16(1);
  const __m128i vadd =
      _mm_setr_epi16(static_cast<short>(add[0]), static_cast<short>(add[1]), static_cast<short>(add[2]),
                     static_cast<short>(add[3]), static_cast<short>(add[0]), static_cast<short>(add[1]),
                     static_cast<short>(add[2]), static_cast<short>(add[3]));
  const __m128i zero = _mm_setzero_si128();
  auto blend = [&](__m128i d) {
    __m128i x = _mm_mullo_epi16(d, vinv);
    x = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    return _mm_add_epi16(x, vadd);
  };
  for (; i + 4 <= count; i += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 4));
    __m128i lo = blend(_mm_unpacklo_epi8(d, zero)), hi = blend(_mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i * 4), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < count; ++i) {
    for (int k = 0; k < 4; ++k)
      p[i * 4 + k] = static_cast<Uint8>(div255(inv * p[i * 4 + k]) + add[k]);
  }
}

}  // namespace

PixelRect SdlPainter::ClipArea() const {
  SDL_Rect bounds{0, 0, surface_->w, surface_->h};
  if (!clips_.empty()) {
    const Rect& c = clips_.back();
    const SDL_Rect clip{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)),
                        static_cast<int>(std::ceil(c.width)), static_cast<int>(std::ceil(c.height))};
    if (!SDL_IntersectRect(&bounds, &clip, &bounds)) return {};
  }
  return {bounds.x, bounds.y, bounds.w, bounds.h};
}

bool SdlPainter::FillOffscreen(float x, float y, float w, float h, const Rgba& from, const Rgba& to,
                               Shading shading) {
  if (!surface_ || target_ != 0 || surface_->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  // The rectangle as the renderer rounds it: each of its numbers truncated, at least one pixel wide.
  SDL_Rect r{static_cast<int>(x), static_cast<int>(y), std::max(static_cast<int>(w), 1),
             std::max(static_cast<int>(h), 1)};
  const PixelRect open = ClipArea();
  if (open.w <= 0) return true;
  const SDL_Rect bounds{open.x, open.y, open.w, open.h};
  SDL_Rect area;
  if (!SDL_IntersectRect(&r, &bounds, &area)) return true;
  // What the renderer has queued goes first.
  SDL_RenderFlush(renderer_);
  const SDL_Color first = ToSdl(from), last = ToSdl(to);
  // A gradient's colour at a pixel's centre, between the rectangle's edges.
  auto at = [&](int pixel, float start, float length) {
    const float t =
        length > 0 ? std::clamp((static_cast<float>(pixel) + 0.5f - start) / length, 0.0f, 1.0f) : 0;
    auto mix = [t](Uint8 a, Uint8 b) { return static_cast<Uint8>(std::lround(a + (b - a) * t)); };
    return SDL_Color{mix(first.r, last.r), mix(first.g, last.g), mix(first.b, last.b), mix(first.a, last.a)};
  };
  auto row = [&](int y) { return static_cast<Uint8*>(surface_->pixels) + y * surface_->pitch + area.x * 4; };
  if (shading == Shading::SideToSide) {
    std::vector<SDL_Color> columns(static_cast<size_t>(area.w));
    for (int i = 0; i < area.w; ++i)
      columns[static_cast<size_t>(i)] = at(area.x + i, x, w);
    for (int line = area.y; line < area.y + area.h; ++line) {
      for (int i = 0; i < area.w; ++i)
        FillSpan(row(line) + i * 4, 1, columns[static_cast<size_t>(i)]);
    }
    return true;
  }
  for (int line = area.y; line < area.y + area.h; ++line)
    FillSpan(row(line), area.w, shading == Shading::TopToBottom ? at(line, y, h) : first);
  return true;
}

namespace {

// The renderer's copy of one texel over one pixel: modulated by the tint, premultiplied by its alpha,
// then over the pixel, every product of two bytes divided by 255 and truncated.
inline uint32_t CopyTexel(uint32_t s, uint32_t d, const unsigned mod[4]) {
  auto div255 = [](unsigned x) { return (x + 1 + (x >> 8)) >> 8; };
  unsigned c[4];
  for (int k = 0; k < 4; ++k)
    c[k] = div255(((s >> (8 * k)) & 255u) * mod[k]);
  const unsigned a = c[3], inv = 255u - a;
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    const unsigned premultiplied = k == 3 ? a : div255(c[k] * a);
    out |= (premultiplied + div255(inv * ((d >> (8 * k)) & 255u))) << (8 * k);
  }
  return out;
}

#if defined(__SSE2__)
// Two pixels at a time, in 16-bit lanes; the same arithmetic as CopyTexel.
inline __m128i Div255(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
inline __m128i CopyTexels2(__m128i s, __m128i d, __m128i mod, __m128i alphaOne, __m128i ones) {
  s = Div255(_mm_mullo_epi16(s, mod));
  // Each pixel's alpha in its four lanes, 255 in the alpha lane itself (alpha is not premultiplied).
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i premulBy = _mm_or_si128(_mm_andnot_si128(alphaOne, a), _mm_and_si128(alphaOne, ones));
  s = Div255(_mm_mullo_epi16(s, premulBy));
  const __m128i inv = _mm_sub_epi16(ones, a);
  return _mm_add_epi16(s, Div255(_mm_mullo_epi16(d, inv)));
}
#endif

#if defined(STRILKA_AVX2_COPY)
__attribute__((target("avx2"))) inline __m256i Div255x16(__m256i x) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}
// CopyTexels2 on four pixels, two in each 128-bit half.
__attribute__((target("avx2"))) inline __m256i CopyTexels4(__m256i s, __m256i d, __m256i mod,
                                                           __m256i alphaOne, __m256i ones) {
  s = Div255x16(_mm256_mullo_epi16(s, mod));
  const __m256i a =
      _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i premulBy =
      _mm256_or_si256(_mm256_andnot_si256(alphaOne, a), _mm256_and_si256(alphaOne, ones));
  s = Div255x16(_mm256_mullo_epi16(s, premulBy));
  return _mm256_add_epi16(s, Div255x16(_mm256_mullo_epi16(d, _mm256_sub_epi16(ones, a))));
}
// Eight pixels at a time where the processor has AVX2, with CopyTexels2's arithmetic in each 128-bit half
// (AVX2 unpacks and packs within the halves, so the pixels come back in their order); the pixels it leaves
// (fewer than eight) are for the caller. Returns how many it did.
__attribute__((target("avx2"))) int CopyTexels8(const uint32_t* from, uint32_t* to, int count, SDL_Color k) {
  const __m256i mod =
      _mm256_setr_epi16(k.b, k.g, k.r, k.a, k.b, k.g, k.r, k.a, k.b, k.g, k.r, k.a, k.b, k.g, k.r, k.a);
  const __m256i alphaOne = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
  const __m256i ones = _mm256_set1_epi16(255), zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    // Fully clear texels leave the pixels as they are.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), zero)) == -1) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
    const __m256i lo =
        CopyTexels4(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), mod, alphaOne, ones);
    const __m256i hi =
        CopyTexels4(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), mod, alphaOne, ones);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// One row of texels over one row of pixels, as CopyTexel does it, as many at a time as the processor
// takes.
void CopyRow(const uint32_t* from, uint32_t* to, int count, SDL_Color k) {
  int i = 0;
#if defined(STRILKA_AVX2_COPY)
  if (HasAvx2()) i = CopyTexels8(from, to, count, k);
#endif
#if defined(__SSE2__)
  const __m128i vmod = _mm_setr_epi16(k.b, k.g, k.r, k.a, k.b, k.g, k.r, k.a);
  const __m128i alphaOne = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1), ones = _mm_set1_epi16(255);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    // Fully clear texels leave the pixels as they are: most of a glyph's box.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero)) == 0xffff) continue;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
    const __m128i lo =
        CopyTexels2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), vmod, alphaOne, ones);
    const __m128i hi =
        CopyTexels2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), vmod, alphaOne, ones);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(lo, hi));
  }
#endif
  const unsigned mod[4] = {k.b, k.g, k.r, k.a};
  for (; i < count; ++i)
    to[i] = CopyTexel(from[i], to[i], mod);
}

}  // namespace

// At most this many bytes of stretched sprites are kept; past it they are made again as they are drawn.
constexpr size_t kStretchedBytes = 48u << 20;

const SDL_Surface* SdlPainter::Stretched(TextureId id, const Pixels& texture, const PixelRect& src, int w,
                                         int h) {
  const StretchKey key{id, src.x, src.y, src.w, src.h, w, h};
  if (auto it = stretched_.find(key); it != stretched_.end()) {
    stretchedByUse_.splice(stretchedByUse_.end(), stretchedByUse_, it->second.inUse);
    return it->second.surface;
  }
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (bytes > kStretchedBytes / 4) return nullptr;
  if (stretchedBytes_ + bytes > kStretchedBytes) MakeStretchedRoom(bytes);
  SDL_Surface* from =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(texture.argb.data()), texture.w, texture.h, 32,
                                         texture.w * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  const SDL_Rect part{src.x, src.y, src.w, src.h};
  const bool ok = from && to && SDL_SoftStretchLinear(from, &part, to, nullptr) == 0;
  if (from) SDL_FreeSurface(from);
  if (!ok) {
    if (to) SDL_FreeSurface(to);
    return nullptr;
  }
  SDL_SetSurfaceBlendMode(to, SDL_BLENDMODE_BLEND);
  stretched_[key] = StretchedSprite{to, stretchedByUse_.insert(stretchedByUse_.end(), key)};
  stretchedBytes_ += bytes;
  return to;
}

void SdlPainter::MakeStretchedRoom(size_t bytes) {
  while (!stretchedByUse_.empty() && stretchedBytes_ + bytes > kStretchedBytes) {
    const auto it = stretched_.find(stretchedByUse_.front());
    stretchedBytes_ -=
        static_cast<size_t>(it->second.surface->w) * static_cast<size_t>(it->second.surface->h) * 4;
    SDL_FreeSurface(it->second.surface);
    stretched_.erase(it);
    stretchedByUse_.pop_front();
  }
}

// Those of one texture, or all of them (0).
void SdlPainter::ForgetStretched(TextureId id) {
  for (auto it = stretched_.begin(); it != stretched_.end();) {
    if (id != 0 && it->first.texture != id) {
      ++it;
      continue;
    }
    stretchedBytes_ -=
        static_cast<size_t>(it->second.surface->w) * static_cast<size_t>(it->second.surface->h) * 4;
    SDL_FreeSurface(it->second.surface);
    stretchedByUse_.erase(it->second.inUse);
    it = stretched_.erase(it);
  }
}

bool SdlPainter::CopyOffscreen(TextureId id, const Pixels& texture, const PixelRect& src, float x, float y,
                               float w, float h, Tint k) {
  if (!surface_ || target_ != 0 || surface_->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  if (src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0 || src.x + src.w > texture.w ||
      src.y + src.h > texture.h)
    return false;
  // The rectangle as the renderer takes it: each of its numbers truncated.
  const SDL_Rect r{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
  if (r.w <= 0 || r.h <= 0) return false;
  const PixelRect open = ClipArea();
  if (open.w <= 0) return true;
  const SDL_Rect bounds{open.x, open.y, open.w, open.h};
  SDL_Rect area;
  // Nothing of it shows: outside the clip (a region's frame skips most of the screen), or no alpha.
  if (!SDL_IntersectRect(&r, &bounds, &area) || k.a == 0) return true;
  // One cut by the clip stays the renderer's (it moves its samples then), and so does an unscaled plain
  // copy, which has a fast blend there.
  const bool plain = k.r == 255 && k.g == 255 && k.b == 255 && k.a == 255;
  const bool scaled = r.w != src.w || r.h != src.h;
  if ((!scaled && plain) || area.w != r.w || area.h != r.h) return false;
  // Scaled, the renderer stretches the sprite linearly to the size drawn, then copies that unscaled.
  const SDL_Surface* stretched = scaled ? Stretched(id, texture, src, r.w, r.h) : nullptr;
  if (scaled && !stretched) return false;
  SDL_RenderFlush(renderer_);
  if (plain) {
    // The renderer's own blend of a plain copy, outside of its clip (the copy lies inside the current one).
    SDL_Rect kept, to = r;
    SDL_GetClipRect(surface_, &kept);
    SDL_SetClipRect(surface_, nullptr);
    SDL_BlitSurface(const_cast<SDL_Surface*>(stretched), nullptr, surface_, &to);
    SDL_SetClipRect(surface_, &kept);
    return true;
  }
  const uint32_t* pixels = stretched ? static_cast<const uint32_t*>(stretched->pixels) : texture.argb.data();
  const size_t pitch = stretched ? static_cast<size_t>(stretched->pitch) / 4 : static_cast<size_t>(texture.w);
  const int fromX = stretched ? 0 : src.x, fromY = stretched ? 0 : src.y;

  for (int j = 0; j < r.h; ++j) {
    const uint32_t* from = pixels + static_cast<size_t>(fromY + j) * pitch + fromX;
    auto* to = reinterpret_cast<uint32_t*>(static_cast<Uint8*>(surface_->pixels) +
                                           static_cast<ptrdiff_t>(r.y + j) * surface_->pitch) +
               r.x;
    CopyRow(from, to, r.w, SDL_Color{k.r, k.g, k.b, k.a});
  }
  return true;
}

namespace {

// A quad whose corners (clockwise from the top left) line up with the pixel axes, with the texture
// mapped straight onto it: the renderer's rectangle fill and copy are much faster than its triangle
// rasteriser, and its textured triangles are sampled short of the texture's right and bottom edges.
bool AxisAlignedQuad(const std::vector<Vertex>& v, const std::vector<int>& idx) {
  if (v.size() != 4 || idx != std::vector<int>{0, 1, 2, 0, 2, 3}) return false;
  return v[0].position.y == v[1].position.y && v[2].position.y == v[3].position.y &&
         v[0].position.x == v[3].position.x && v[1].position.x == v[2].position.x &&
         v[0].position.x < v[1].position.x && v[0].position.y < v[3].position.y && v[0].uv.x == v[3].uv.x &&
         v[1].uv.x == v[2].uv.x && v[0].uv.y == v[1].uv.y && v[2].uv.y == v[3].uv.y &&
         v[0].uv.x <= v[1].uv.x && v[0].uv.y <= v[3].uv.y;
}

SDL_Color Mix(SDL_Color a, SDL_Color b, float t) {
  auto mix = [t](Uint8 x, Uint8 y) { return static_cast<Uint8>(std::lround(x + (y - x) * t)); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

}  // namespace

void SdlPainter::ForgetMeshes() {
  for (auto& [key, surface] : meshes_)
    SDL_FreeSurface(surface);
  meshes_.clear();
  meshBytes_ = 0;
}

namespace {

// A mesh moved to its box's whole-pixel corner, as the renderer draws it there, and its cache key.
struct MeshPlan {
  std::string key;
  std::vector<SDL_Vertex> v;
  int ox = 0, oy = 0, w = 0, h = 0;
};

std::optional<MeshPlan> PlanMesh(TextureId id, const std::vector<Vertex>& vertices,
                                 const std::vector<int>& indices) {
  float x0 = vertices[0].position.x, y0 = vertices[0].position.y, x1 = x0, y1 = y0;
  for (const Vertex& v : vertices) {
    x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
    x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
  }
  // The renderer truncates positions to whole pixels: moved by whole pixels, away from negative numbers
  // (truncated towards zero) and within a float's exact integers, the mesh covers the same pixels with
  // the same texels and colours.
  if (x0 < 0 || y0 < 0 || x1 > 16384 || y1 > 16384) return std::nullopt;
  MeshPlan plan;
  plan.ox = static_cast<int>(x0), plan.oy = static_cast<int>(y0);
  plan.w = static_cast<int>(x1) - plan.ox + 1, plan.h = static_cast<int>(y1) - plan.oy + 1;
  plan.v.resize(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    plan.v[i].position = SDL_FPoint{vertices[i].position.x - static_cast<float>(plan.ox),
                                    vertices[i].position.y - static_cast<float>(plan.oy)};
    plan.v[i].color = ToSdl(vertices[i].color);
    plan.v[i].tex_coord = SDL_FPoint{vertices[i].uv.x, vertices[i].uv.y};
  }
  plan.key.assign(reinterpret_cast<const char*>(&id), sizeof id);
  plan.key.append(reinterpret_cast<const char*>(plan.v.data()), plan.v.size() * sizeof(SDL_Vertex));
  plan.key.append(reinterpret_cast<const char*>(indices.data()), indices.size() * sizeof(int));
  return plan;
}

size_t MeshBytes(const MeshPlan& plan) {
  return size_t{4} * static_cast<size_t>(plan.w) * static_cast<size_t>(plan.h);
}

// The mesh drawn by a renderer of its own into a surface of its own: touching nothing else, several run
// side by side.
SDL_Surface* RenderMesh(const uint32_t* argb, int tw, int th, const MeshPlan& plan,
                        const std::vector<int>& indices) {
  SDL_Surface* mesh = SDL_CreateRGBSurfaceWithFormat(0, plan.w, plan.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!mesh) return nullptr;
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(mesh);
  SDL_Texture* t =
      r ? SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th) : nullptr;
  if (!t) {
    if (r) SDL_DestroyRenderer(r);
    SDL_FreeSurface(mesh);
    return nullptr;
  }
  SDL_UpdateTexture(t, nullptr, argb, tw * 4);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  // Unblended, every covered pixel keeps the texel as the renderer modulated it; the rest stay clear.
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  SDL_RenderGeometry(r, t, plan.v.data(), static_cast<int>(plan.v.size()), indices.data(),
                     static_cast<int>(indices.size()));
  SDL_RenderFlush(r);
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  return mesh;
}

}  // namespace

// At most this many bytes of plates are kept, none larger than a quarter of it.
constexpr size_t kMeshBytes = size_t{64} << 20;

void SdlPainter::KeepMesh(std::string key, SDL_Surface* mesh) {
  const size_t bytes = size_t{4} * static_cast<size_t>(mesh->w) * static_cast<size_t>(mesh->h);
  if (meshBytes_ + bytes > kMeshBytes) ForgetMeshes();
  meshes_.emplace(std::move(key), mesh);
  meshBytes_ += bytes;
}

// The plates of one frame being made on other threads while the frame is drawn.
struct SdlPainter::MeshBatch {
  struct Job {
    const Pixels* texture;
    MeshPlan plan;
    const std::vector<int>* indices;
    SDL_Surface* made = nullptr;
    std::atomic<int> state{0};  // 0 waiting, 1 being made, 2 made
    Job(const Pixels* t, MeshPlan p, const std::vector<int>* i)
        : texture(t), plan(std::move(p)), indices(i) {}
  };
  std::deque<Job> jobs;  // where they are: the threads and `byKey` hold on to them
  std::unordered_map<std::string_view, Job*> byKey;
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  ~MeshBatch() {
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
  }

  // Makes the job here unless another thread has taken it; true when this thread made it.
  static bool Make(Job& j) {
    int waiting = 0;
    if (!j.state.compare_exchange_strong(waiting, 1)) return false;
    j.made = RenderMesh(j.texture->argb.data(), j.texture->w, j.texture->h, j.plan, *j.indices);
    j.state.store(2);
    j.state.notify_all();
    return true;
  }
  void Work() {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();)
      Make(jobs[i]);
  }
  // The job made, by this thread or by the one that took it.
  static void Await(Job& j) {
    if (Make(j)) return;
    for (int s; (s = j.state.load()) != 2;)
      j.state.wait(s);
  }
};

void SdlPainter::Prepare(const std::vector<Pending>& drawings) {
  // The plates a frame shows for the first time (a board's, as it opens) are made on other threads while
  // the frame is drawn, each waited for where it is drawn: each costs the renderer's triangles over every
  // pixel of it.
  FinishMeshes();
  if (!surface_ || target_ != 0 || surface_->format->format != SDL_PIXELFORMAT_ARGB8888) return;
  auto batch = std::make_unique<MeshBatch>();
  size_t bytes = meshBytes_;
  for (const Pending& d : drawings) {
    if (d.vertices->size() <= 4) continue;
    const auto kept = pixels_.find(d.texture);
    if (kept == pixels_.end()) continue;
    std::optional<MeshPlan> plan = PlanMesh(d.texture, *d.vertices, *d.indices);
    if (!plan || meshes_.contains(plan->key) || batch->byKey.contains(plan->key)) continue;
    const size_t b = MeshBytes(*plan);
    if (b > kMeshBytes / 4) continue;   // not a plate: never kept
    if (bytes + b > kMeshBytes) break;  // past it, made one at a time as drawn
    bytes += b;
    MeshBatch::Job& job = batch->jobs.emplace_back(&kept->second, std::move(*plan), d.indices);
    batch->byKey.emplace(job.plan.key, &job);
  }
  if (batch->jobs.size() < 2) return;
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 5) - 1;
  try {
    for (size_t i = 0; i < std::min(threads, batch->jobs.size()); ++i)
      batch->threads.emplace_back([b = batch.get()] { b->Work(); });
  } catch (const std::system_error&) {
    // No more threads to be had: those there (and this one, as it draws) make the rest.
  }
  batch_ = std::move(batch);
}

void SdlPainter::FinishMeshes() {
  if (!batch_) return;
  std::unique_ptr<MeshBatch> batch = std::move(batch_);
  batch->Work();
  for (std::thread& t : batch->threads)
    t.join();
  for (MeshBatch::Job& j : batch->jobs) {
    if (j.made && !meshes_.contains(j.plan.key)) {
      KeepMesh(j.plan.key, j.made);
    } else if (j.made) {
      SDL_FreeSurface(j.made);
    }
  }
}

bool SdlPainter::MeshOffscreen(TextureId id, const Pixels& texture, const std::vector<Vertex>& vertices,
                               const std::vector<int>& indices) {
  if (!surface_ || target_ != 0 || surface_->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  std::optional<MeshPlan> plan = PlanMesh(id, vertices, indices);
  if (!plan) return false;
  const int ox = plan->ox, oy = plan->oy, w = plan->w, h = plan->h;
  auto kept = meshes_.find(plan->key);
  if (kept == meshes_.end() && batch_) {
    if (auto job = batch_->byKey.find(plan->key); job != batch_->byKey.end()) {
      MeshBatch::Await(*job->second);
      if (job->second->made) {
        KeepMesh(plan->key, job->second->made);
        job->second->made = nullptr;  // kept
        kept = meshes_.find(plan->key);
      }
    }
  }
  if (kept == meshes_.end()) {
    if (MeshBytes(*plan) > kMeshBytes / 4) return false;  // a mesh that big is not a plate
    SDL_Surface* mesh = RenderMesh(texture.argb.data(), texture.w, texture.h, *plan, indices);
    if (!mesh) return false;
    KeepMesh(plan->key, mesh);
    kept = meshes_.find(plan->key);
  }
  const PixelRect open = ClipArea();
  if (open.w <= 0) return true;
  const SDL_Rect bounds{open.x, open.y, open.w, open.h}, at{ox, oy, w, h};
  SDL_Rect area;
  if (!SDL_IntersectRect(&at, &bounds, &area)) return true;
  SDL_RenderFlush(renderer_);
  const SDL_Surface* mesh = kept->second;
  // Over the surface as the renderer's triangles blend: premultiplied, every product divided by 255 and
  // truncated, as an untinted copy of a sprite is; a clear pixel leaves the surface as it is.
  for (int line = area.y; line < area.y + area.h; ++line) {
    const auto* s = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(mesh->pixels) +
                                                      (line - oy) * mesh->pitch) +
                    (area.x - ox);
    auto* d =
        reinterpret_cast<uint32_t*>(static_cast<Uint8*>(surface_->pixels) + line * surface_->pitch) + area.x;
    CopyRow(s, d, area.w, SDL_Color{255, 255, 255, 255});
  }
  return true;
}

Rect SdlPainter::OpaqueArea(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                            const Rect& clip) const {
  // What DrawTriangles fills offscreen with plain stores: an axis-aligned quad of one colour or a
  // gradient along one axis, every corner opaque, as FillOffscreen rounds it, under the clip as
  // ApplyClip rounds it.
  if (!surface_ || surface_->format->format != SDL_PIXELFORMAT_ARGB8888 ||
      !AxisAlignedQuad(vertices, indices))
    return {};
  const auto& v = vertices;
  const bool topToBottom = v[0].color == v[1].color && v[2].color == v[3].color;
  const bool sideToSide = v[0].color == v[3].color && v[1].color == v[2].color;
  if (!topToBottom && !sideToSide) return {};
  if (std::any_of(v.begin(), v.end(), [](const Vertex& x) { return ToSdl(x.color).a != 255; })) return {};
  const SDL_Rect r{static_cast<int>(v[0].position.x), static_cast<int>(v[0].position.y),
                   std::max(static_cast<int>(v[1].position.x - v[0].position.x), 1),
                   std::max(static_cast<int>(v[3].position.y - v[0].position.y), 1)};
  const SDL_Rect c{static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(clip.y)),
                   static_cast<int>(std::ceil(clip.width)), static_cast<int>(std::ceil(clip.height))};
  const SDL_Rect bounds{0, 0, surface_->w, surface_->h};
  SDL_Rect inClip, area;
  if (!SDL_IntersectRect(&r, &c, &inClip) || !SDL_IntersectRect(&inClip, &bounds, &area)) return {};
  return {static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(area.w),
          static_cast<float>(area.h)};
}

void SdlPainter::DrawTriangles(TextureId texture, const std::vector<Vertex>& vertices,
                               const std::vector<int>& indices) {
  if (vertices.empty()) return;
  auto found = textures_.find(texture);
  if (clearPending_) {
    // An opaque fill of the whole window, before anything else, makes the clear unseen.
    const Vec2 size = OutputSize();
    const bool covers = target_ == 0 && clips_.empty() && found == textures_.end() &&
                        AxisAlignedQuad(vertices, indices) && vertices[0].position.x <= 0 &&
                        vertices[0].position.y <= 0 && vertices[2].position.x >= size.x &&
                        vertices[2].position.y >= size.y &&
                        std::all_of(vertices.begin(), vertices.end(),
                                    [&](const Vertex& v) { return v.color == vertices[0].color; }) &&
                        ToSdl(vertices[0].color).a == 255;
    if (covers) {
      clearPending_ = false;
    } else {
      ClearNow();
    }
  }
  if (AxisAlignedQuad(vertices, indices)) {
    const bool oneColour = vertices[0].color == vertices[1].color && vertices[0].color == vertices[2].color &&
                           vertices[0].color == vertices[3].color;
    // A texture tinted from top to bottom or from side to side (a gradient over a sprite) is copied a
    // band of texture rows or columns at a time.
    const bool topToBottom = vertices[0].color == vertices[1].color && vertices[2].color == vertices[3].color;
    const bool sideToSide = vertices[0].color == vertices[3].color && vertices[1].color == vertices[2].color;
    SDL_Color c = ToSdl(vertices[0].color);
    SDL_FRect dst{vertices[0].position.x, vertices[0].position.y,
                  vertices[1].position.x - vertices[0].position.x,
                  vertices[3].position.y - vertices[0].position.y};
    // A gradient from top to bottom or from side to side (a screen's background) would go through the
    // renderer's triangles, a pixel at a time: offscreen it is filled here, a row or a column of one
    // colour at a time.
    if (found == textures_.end() && !oneColour && (topToBottom || sideToSide) &&
        FillOffscreen(dst.x, dst.y, dst.w, dst.h, vertices[0].color,
                      topToBottom ? vertices[3].color : vertices[1].color,
                      topToBottom ? Shading::TopToBottom : Shading::SideToSide))
      return;
    if (found == textures_.end() && oneColour) {
      // The software renderer blends a fill a pixel at a time through its general code; offscreen the
      // same fill is done here, several times faster.
      if (FillOffscreen(dst.x, dst.y, dst.w, dst.h, vertices[0].color)) return;
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
      // An opaque fill needs no blending: it is a plain copy of the colour.
      if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_RenderFillRectF(renderer_, &dst);
      if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      return;
    }
    if (found != textures_.end() && (topToBottom || sideToSide)) {
      int tw = 0, th = 0;
      SDL_QueryTexture(found->second, nullptr, nullptr, &tw, &th);
      SDL_Rect src{
          static_cast<int>(std::lround(vertices[0].uv.x * static_cast<float>(tw))),
          static_cast<int>(std::lround(vertices[0].uv.y * static_cast<float>(th))),
          static_cast<int>(std::lround((vertices[1].uv.x - vertices[0].uv.x) * static_cast<float>(tw))),
          static_cast<int>(std::lround((vertices[3].uv.y - vertices[0].uv.y) * static_cast<float>(th)))};
      const bool rows = topToBottom;
      const SDL_Color end = ToSdl(rows ? vertices[3].color : vertices[1].color);
      const int srcLength = rows ? src.h : src.w;
      const float from = rows ? dst.y : dst.x, length = rows ? dst.h : dst.w;
      // Bands of whole pixels (the renderer drops thinner ones), each with its share of the texture.
      const int bands =
          oneColour ? 1 : std::max(1, std::min(srcLength, static_cast<int>(std::lround(length))));
      auto edge = [bands](float start, float span, int j) {
        return j == bands ? start + span
                          : start + std::round(span * static_cast<float>(j) / static_cast<float>(bands));
      };
      // Neighbouring bands of one colour (a gentle gradient has few colours for many rows) go as one
      // copy: the renderer's cost is mostly per copy.
      struct Band {
        SDL_Color k;
        int s0, s1;
        float d0, d1;
      };
      std::optional<Band> run;
      const auto kept = pixels_.find(texture);
      auto copy = [&](const Band& b) {
        const SDL_Rect part = rows ? SDL_Rect{src.x, src.y + b.s0, src.w, b.s1 - b.s0}
                                   : SDL_Rect{src.x + b.s0, src.y, b.s1 - b.s0, src.h};
        const SDL_FRect to =
            rows ? SDL_FRect{dst.x, b.d0, dst.w, b.d1 - b.d0} : SDL_FRect{b.d0, dst.y, b.d1 - b.d0, dst.h};
        if (kept != pixels_.end() &&
            CopyOffscreen(texture, kept->second, PixelRect{part.x, part.y, part.w, part.h}, to.x, to.y, to.w,
                          to.h, Tint{b.k.r, b.k.g, b.k.b, b.k.a}))
          return;
        SDL_SetTextureColorMod(found->second, b.k.r, b.k.g, b.k.b);
        SDL_SetTextureAlphaMod(found->second, b.k.a);
        SDL_RenderCopyF(renderer_, found->second, &part, &to);
      };
      for (int j = 0; j < bands && src.w > 0 && src.h > 0; ++j) {
        const SDL_Color k =
            oneColour ? c : Mix(c, end, (static_cast<float>(j) + 0.5f) / static_cast<float>(bands));
        const int s0 = static_cast<int>(edge(0, static_cast<float>(srcLength), j));
        const int s1 = std::max(s0 + 1, static_cast<int>(edge(0, static_cast<float>(srcLength), j + 1)));
        // Whole pixels on the screen too: bands that start part-way into a pixel leave a row out.
        const float d0 = std::round(edge(from, length, j)), d1 = std::round(edge(from, length, j + 1));
        if (d1 <= d0) {
          if (run) copy(*run);
          run.reset();
          continue;
        }
        if (run && run->k.r == k.r && run->k.g == k.g && run->k.b == k.b && run->k.a == k.a &&
            s0 <= run->s1 && d0 == run->d1) {
          run->s1 = std::max(run->s1, s1);
          run->d1 = d1;
          continue;
        }
        if (run) copy(*run);
        run = Band{k, s0, s1, d0, d1};
      }
      if (run) copy(*run);
      SDL_SetTextureColorMod(found->second, 255, 255, 255);
      SDL_SetTextureAlphaMod(found->second, 255);
      return;
    }
  }
  if (found != textures_.end() && vertices.size() > 4) {
    const auto kept = pixels_.find(texture);
    if (kept != pixels_.end() && MeshOffscreen(texture, kept->second, vertices, indices)) return;
  }
  std::vector<SDL_Vertex> v(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    v[i].position = SDL_FPoint{vertices[i].position.x, vertices[i].position.y};
    v[i].color = ToSdl(vertices[i].color);
    v[i].tex_coord = SDL_FPoint{vertices[i].uv.x, vertices[i].uv.y};
  }
  SDL_RenderGeometry(renderer_, found == textures_.end() ? nullptr : found->second, v.data(),
                     static_cast<int>(v.size()), indices.data(), static_cast<int>(indices.size()));
}

void SdlPainter::PushClip(const Rect& pixels) {
  Rect r = pixels;
  if (!clips_.empty()) {
    const Rect& o = clips_.back();
    float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
    float x1 = std::min(r.x + r.width, o.x + o.width), y1 = std::min(r.y + r.height, o.y + o.height);
    r = Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  }
  clips_.push_back(r);
  ApplyClip();
}

void SdlPainter::PopClip() {
  if (clips_.size() > baseClips_) clips_.pop_back();
  ApplyClip();
}

void SdlPainter::ApplyClip() {
  if (clips_.empty()) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const Rect& r = clips_.back();
  SDL_Rect c{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
             static_cast<int>(std::ceil(r.width)), static_cast<int>(std::ceil(r.height))};
  if (c.w <= 0 || c.h <= 0) c = SDL_Rect{-1, -1, 1, 1};  // nothing visible, but not "no clip"
  SDL_RenderSetClipRect(renderer_, &c);
}

png::Image SdlPainter::Screenshot() {
  ClearNow();
  Vec2 size = OutputSize();
  png::Image image{static_cast<uint32_t>(size.x), static_cast<uint32_t>(size.y), {}};
  image.rgba.resize(size_t{image.width} * image.height * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                           static_cast<int>(image.width * 4)) != 0) {
    Fail("cannot read the pixels");
  }
  return image;
}

}  // namespace strilka
