#pragma once

// Drawing doubles for tests: a painter that records its calls and fixed-width fonts.

#include <map>
#include <string>
#include <vector>

#include "platform/core/fonts.h"
#include "platform/core/painter.h"

namespace strilka {

// Records what was drawn instead of drawing it: for tests of layout, draw order and caching.
class RecordingPainter : public Painter {
 public:
  struct Call {
    TextureId texture;
    std::vector<Vertex> vertices;
    Rect bounds;  // of the vertices, in pixels
  };
  explicit RecordingPainter(Vec2 size) : size_(size) {}

  Vec2 OutputSize() const override { return size_; }
  void SetOutputSize(Vec2 size) { size_ = size; }
  void Begin(const Rgba&) override { calls.clear(); }
  void End() override { ++frames; }
  TextureId CreateTexture(uint32_t width, uint32_t height, const uint8_t*) override;
  void DestroyTexture(TextureId id) override { textures_.erase(id); }
  Vec2 TextureSize(TextureId id) const override;
  TextureId CreateTarget(uint32_t width, uint32_t height) override {
    return CreateTexture(width, height, nullptr);
  }
  void SetTarget(TextureId) override {}
  void DrawTriangles(TextureId texture, const std::vector<Vertex>& vertices,
                     const std::vector<int>& indices) override;
  void PushClip(const Rect& pixels) override { clips.push_back(pixels); }
  void PopClip() override {}
  png::Image Screenshot() override;

  std::vector<Call> calls;
  std::vector<Rect> clips;
  int frames = 0;
  size_t TextureCount() const { return textures_.size(); }

 private:
  Vec2 size_;
  std::map<TextureId, Vec2> textures_;
  TextureId next_ = 1;
};

// Fixed-width fonts: every code point is 0.6 em wide and a line is 1.2 em; runs become blank textures.
class FixedFonts : public FontService {
 public:
  float LineHeight(int pixels, bool) override { return pixels * 1.2f; }
  float Ascent(int pixels, bool) override { return static_cast<float>(pixels); }
  float Width(const std::string& utf8, int pixels, bool) override;
  const TextRun& Run(Painter& painter, const std::string& utf8, int pixels, bool bold) override;
  size_t RasterizedCount() const override { return rasterized_; }

 private:
  std::map<std::tuple<int, bool, std::string>, TextRun> runs_;
  size_t rasterized_ = 0;
};

}  // namespace strilka
