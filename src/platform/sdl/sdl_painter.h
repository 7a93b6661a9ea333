#pragma once

// The painter on SDL's renderer: the window's hardware renderer or the software one offscreen.

#include <map>
#include <memory>
#include <vector>

#include "platform/core/painter.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Window;

namespace strilka {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// The SDL renderer as the painter: hardware-accelerated into a window, or the software renderer into
// a surface of its own (headless: real pixels, no display needed).
class SdlPainter : public Painter {
 public:
  // Into a window (its renderer is created here).
  explicit SdlPainter(SDL_Window* window);
  // Offscreen, width × height pixels.
  SdlPainter(int width, int height);
  ~SdlPainter() override;

  Vec2 OutputSize() const override;
  void Begin(const Rgba& clear) override;
  void End() override;
  // Offscreen the surface keeps its pixels; a window's buffers do not survive a present.
  bool KeepsPixels() const override { return surface_ != nullptr; }
  void BeginRegion(const Rgba& clear, const Rect& region) override;
  TextureId CreateTexture(uint32_t width, uint32_t height, const uint8_t* rgba) override;
  void DestroyTexture(TextureId id) override;
  Vec2 TextureSize(TextureId id) const override;
  TextureId CreateTarget(uint32_t width, uint32_t height) override;
  void SetTarget(TextureId target) override;
  void DrawTriangles(TextureId texture, const std::vector<Vertex>& vertices,
                     const std::vector<int>& indices) override;
  void PushClip(const Rect& pixels) override;
  void PopClip() override;
  png::Image Screenshot() override;

  // Resizes the offscreen surface (headless).
  void ResizeOffscreen(int width, int height);

 private:
  void ApplyClip();
  // The window (or the offscreen surface) as the target, all of it the viewport.
  void TargetWindow();
  PixelRect Viewport() const;
  TextureId Keep(SDL_Texture* texture);
  // A rectangle filled (or blended) straight into the offscreen surface; false where that cannot be
  // done (a window, or while drawing into a texture).
  enum class Shading { Flat, TopToBottom, SideToSide };
  bool FillOffscreen(float x, float y, float w, float h, const Rgba& from, const Rgba& to, Shading shading);
  bool FillOffscreen(float x, float y, float w, float h, const Rgba& color) {
    return FillOffscreen(x, y, w, h, color, color, Shading::Flat);
  }
  TextureId target_ = 0;
  // The frame's clear waits for the first drawing: a fill over the whole window replaces it.
  void ClearNow();
  bool clearPending_ = false;
  Rgba clear_{};
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  bool present_ = false;
  std::map<TextureId, SDL_Texture*> textures_;
  TextureId next_ = 1;
  std::vector<Rect> clips_;
  size_t baseClips_ = 0;  // a region's frame keeps its region as the outermost clip
};

}  // namespace strilka
