#pragma once

// The one drawing interface: textured, vertex-coloured triangles in window pixels, clip rectangles,
// offscreen targets and screenshots. Backends: the SDL renderer (window or software surface) and a
// recording painter for tests.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/formats/png.h"

namespace strilka {

using TextureId = uint32_t;  // 0: no texture

struct Vertex {
  Vec2 position;  // window pixels, y down
  Rgba color;
  Vec2 uv;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

class Painter {
 public:
  virtual ~Painter() = default;
  virtual Vec2 OutputSize() const = 0;
  virtual void Begin(const Rgba& clear) = 0;
  virtual void End() = 0;
  // Whether the pixels of a frame are still there when the next begins (an offscreen surface): then a
  // frame may be drawn only inside a region, begun with BeginRegion.
  virtual bool KeepsPixels() const { return false; }
  // Begin for a frame that clears and draws only inside `region` (whole window pixels) and leaves every
  // other pixel as the last frame left it.
  virtual void BeginRegion(const Rgba& clear, const Rect& region) {
    (void)region;
    Begin(clear);
  }
  // The whole pixels an untextured drawing under `clip` is sure to set to opaque colours, whatever was
  // there before (empty when the painter cannot tell).
  virtual Rect OpaqueArea(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                          const Rect& clip) const {
    (void)vertices, (void)indices, (void)clip;
    return {};
  }

  // A frame's textured drawings, given before they are drawn, so that a painter may make ahead, side
  // by side, what the first drawing of each would make one at a time.
  struct Pending {
    TextureId texture;
    const std::vector<Vertex>* vertices;
    const std::vector<int>* indices;
  };
  virtual void Prepare(const std::vector<Pending>& drawings) { (void)drawings; }

  virtual TextureId CreateTexture(uint32_t width, uint32_t height, const uint8_t* rgba) = 0;
  virtual void DestroyTexture(TextureId id) = 0;
  virtual Vec2 TextureSize(TextureId id) const = 0;
  // Offscreen targets: draw into a texture (for blurs and blends), 0 returns to the window.
  virtual TextureId CreateTarget(uint32_t width, uint32_t height) = 0;
  virtual void SetTarget(TextureId target) = 0;

  virtual void DrawTriangles(TextureId texture, const std::vector<Vertex>& vertices,
                             const std::vector<int>& indices) = 0;
  // Clip rectangles in pixels; nested clips intersect.
  virtual void PushClip(const Rect& pixels) = 0;
  virtual void PopClip() = 0;

  // The pixels of the window as drawn so far.
  virtual png::Image Screenshot() = 0;

  // A quad from four corners (clockwise from the top left) with a colour each.
  void Quad(TextureId texture, const Vec2 corners[4], const Rgba colors[4], Rect uv = {0, 0, 1, 1});
};

// Owns one texture of a painter and frees it when it goes (or is replaced).
class TextureHandle {
 public:
  TextureHandle() = default;
  TextureHandle(Painter& painter, TextureId id) : painter_(id ? &painter : nullptr), id_(id) {}
  TextureHandle(TextureHandle&& o) noexcept : painter_(o.painter_), id_(o.id_) {
    o.painter_ = nullptr, o.id_ = 0;
  }
  TextureHandle& operator=(TextureHandle&& o) noexcept {
    if (this != &o) {
      Reset();
      painter_ = o.painter_, id_ = o.id_;
      o.painter_ = nullptr, o.id_ = 0;
    }
    return *this;
  }
  TextureHandle(const TextureHandle&) = delete;
  TextureHandle& operator=(const TextureHandle&) = delete;
  ~TextureHandle() { Reset(); }

  TextureId get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void Reset() {
    if (painter_ && id_) painter_->DestroyTexture(id_);
    painter_ = nullptr, id_ = 0;
  }

 private:
  Painter* painter_ = nullptr;
  TextureId id_ = 0;
};

}  // namespace strilka
