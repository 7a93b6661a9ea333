#include "model/texture_helper.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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
  std::vector<Color> newColors;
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

inline Color Lerp(const Color& c1, const Color& c2, float t) {
  return Color{c1.r + (c2.r - c1.r) * t, c1.g + (c2.g - c1.g) * t, c1.b + (c2.b - c1.b) * t,
               c1.a + (c2.a - c1.a) * t};
}

void PointScale(ScaleState& s, ThreadData band) {
  for (int y = band.start; y < band.end; ++y) {
    float rowStart = static_cast<float>(static_cast<int>(s.ratioY * static_cast<float>(y)) * s.w);
    size_t out = static_cast<size_t>(y) * static_cast<size_t>(s.w2);
    for (int x = 0; x < s.w2; ++x) {
      // Float rounding on very large pictures could step past the last pixel.
      int index = std::min(static_cast<int>(rowStart + s.ratioX * static_cast<float>(x)), s.last);
      s.newColors[out + static_cast<size_t>(x)] = Source(s, index);
    }
  }
}

void BilinearScale(ScaleState& s, ThreadData band) {
  for (int y = band.start; y < band.end; ++y) {
    float fy = s.ratioY * static_cast<float>(y);
    int yFloor = static_cast<int>(std::floor(fy));
    // A source one pixel high or wide has no neighbour to read: clamp instead of reading past it.
    int y0 = std::min(yFloor, s.h - 1) * s.w;
    int y1 = std::min(yFloor + 1, s.h - 1) * s.w;
    float ty = fy - static_cast<float>(yFloor);
    size_t out = static_cast<size_t>(y) * static_cast<size_t>(s.w2);
    for (int x = 0; x < s.w2; ++x) {
      float fx = s.ratioX * static_cast<float>(x);
      int xFloor = static_cast<int>(std::floor(fx));
      int x0 = std::min(xFloor, s.w - 1);
      int x1 = std::min(xFloor + 1, s.w - 1);
      float tx = fx - static_cast<float>(xFloor);
      Color top = Lerp(Source(s, y0 + x0), Source(s, y0 + x1), tx);
      Color bottom = Lerp(Source(s, y1 + x0), Source(s, y1 + x1), tx);
      s.newColors[out + static_cast<size_t>(x)] = Lerp(top, bottom, ty);
    }
  }
}

uint8_t ToByte(float c) {
  float clamped = std::clamp(c, 0.0f, 1.0f);
  return static_cast<uint8_t>(std::nearbyint(clamped * 255.0f));
}

void ThreadedScale(Picture& picture, int newWidth, int newHeight, bool useBilinear) {
  if (newWidth <= 0 || newHeight <= 0) throw std::invalid_argument("picture size must be positive");
  if (!picture.HasPixels()) throw std::invalid_argument("cannot rescale a picture without pixels");
  std::lock_guard lock(resizeMutex);
  ScaleState s;
  s.texColors = picture.rgba.data();
  s.newColors.resize(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight));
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
  if (processors == 0) processors = std::max(1u, std::thread::hardware_concurrency());
  const int cores = std::min(static_cast<int>(processors), newHeight);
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

  std::vector<uint8_t> out(s.newColors.size() * 4);
  for (size_t i = 0; i < s.newColors.size(); ++i) {
    out[i * 4 + 0] = ToByte(s.newColors[i].r);
    out[i * 4 + 1] = ToByte(s.newColors[i].g);
    out[i * 4 + 2] = ToByte(s.newColors[i].b);
    out[i * 4 + 3] = ToByte(s.newColors[i].a);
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
