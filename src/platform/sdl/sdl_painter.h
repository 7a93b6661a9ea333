#pragma once

// The painter on SDL's renderer: the window's hardware renderer or the software one offscreen.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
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
  Rect OpaqueArea(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                  const Rect& clip) const override;
  void Prepare(const std::vector<Pending>& drawings) override;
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
  // The part of the offscreen surface the current clip leaves, as the renderer rounds it (empty: none).
  PixelRect ClipArea() const;
  bool FillOffscreen(float x, float y, float w, float h, const Rgba& from, const Rgba& to, Shading shading);
  bool FillOffscreen(float x, float y, float w, float h, const Rgba& color) {
    return FillOffscreen(x, y, w, h, color, color, Shading::Flat);
  }
  // A texture copied onto the offscreen surface here, with the renderer's own arithmetic (its linear
  // stretch, colour and alpha modulation, blending over), and a copy of which nothing shows skipped:
  // the renderer stretches into a new surface at every copy and blends it through its generic per-pixel
  // code, which costs most of a frame. Here a stretched sprite is kept for the next frames. False where
  // the renderer must do it (an unscaled plain copy, one crossing the clip, a render target).
  struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
  };
  struct Tint {
    uint8_t r, g, b, a;
  };
  bool CopyOffscreen(TextureId id, const Pixels& texture, const PixelRect& src, float x, float y, float w,
                     float h, Tint k);
  // Offscreen, each static texture's pixels as the surface holds them.
  std::unordered_map<TextureId, Pixels> pixels_;
  // Stretched copies of textures: by texture, source rectangle and size drawn.
  struct StretchKey {
    TextureId texture;
    int x, y, w, h, toW, toH;
    bool operator==(const StretchKey&) const = default;
  };
  // Looked up for every band of every tinted sprite drawn: hashed, not ordered.
  struct StretchHash {
    size_t operator()(const StretchKey& k) const {
      uint64_t h = k.texture;
      for (int v : {k.x, k.y, k.w, k.h, k.toW, k.toH})
        h = (h ^ static_cast<uint32_t>(v)) * 0x100000001b3ull;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  const SDL_Surface* Stretched(TextureId id, const Pixels& texture, const PixelRect& src, int w, int h);
  void ForgetStretched(TextureId id);
  // Past the budget, those drawn longest ago go first, only as many as make room: an animated scale makes
  // a new size every frame, and freeing every kept one at once costs a frame of its own.
  void MakeStretchedRoom(size_t bytes);
  // A mesh of several textured quads (a nine-slice plate under a gradient) blended onto the offscreen
  // surface from a copy the renderer made once, unblended, at the same place within a pixel: the
  // renderer's triangles cost most of a frame that shows many plates. False where it cannot be done.
  bool MeshOffscreen(TextureId id, const Pixels& texture, const std::vector<Vertex>& vertices,
                     const std::vector<int>& indices);
  void ForgetMeshes();
  void KeepMesh(std::string key, SDL_Surface* mesh);
  // The plates Prepare started: each is waited for where it is drawn, the rest at the frame's end.
  struct MeshBatch;
  std::unique_ptr<MeshBatch> batch_;
  void FinishMeshes();
  std::map<std::string, SDL_Surface*, std::less<>> meshes_;
  size_t meshBytes_ = 0;
  struct StretchedSprite {
    SDL_Surface* surface;
    std::list<StretchKey>::iterator inUse;
  };
  std::unordered_map<StretchKey, StretchedSprite, StretchHash> stretched_;
  std::list<StretchKey> stretchedByUse_;  // the one drawn longest ago first
  size_t stretchedBytes_ = 0;
  TextureId target_ = 0;
  // The frame's clear waits for the first drawing: a fill over the whole window replaces it.
  void ClearNow();
  bool clearPending_ = false;
  Rgba clear_{};
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  bool present_ = false;
  std::unordered_map<TextureId, SDL_Texture*> textures_;
  TextureId next_ = 1;
  std::vector<Rect> clips_;
  size_t baseClips_ = 0;  // a region's frame keeps its region as the outermost clip
};

}  // namespace strilka
