#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/fonts.h"

namespace strilka {

void Image::DeclareProperties(Props<Image>& p) {
  p.Base<Graphic>();
  p.Add("sprite", &Image::sprite);
  p.Add("slice", &Image::slice, Range{0, 0.5});
  p.Computed<Gradient>(
      "gradient",
      [](const Image& i) {
        return Gradient{i.gradient, i.gradientAngle};
      },
      [](Image& i, Gradient g) { i.SetGradient(g); }, {},
      [](const Gradient& g) -> std::string {
        return g.stops.size() == 1 ? " needs at least two stops" : "";
      });
}

void Gradient::DeclareProperties(Props<Gradient>& p) {
  p.Add("angle", &Gradient::angle);
  p.Add("stops", &Gradient::stops);
}

void GradientStop::DeclareProperties(Props<GradientStop>& p) {
  p.Add("at", &GradientStop::position, Range{0, 1});
  p.Add("color", &GradientStop::color);
}

void Image::OnSettingsRead() {
  std::stable_sort(gradient.begin(), gradient.end(),
                   [](const auto& a, const auto& b) { return a.position < b.position; });
}

Rgba Image::GradientAt(float t) const {
  if (gradient.empty()) return color;
  if (t <= gradient.front().position) return gradient.front().color;
  for (size_t i = 1; i < gradient.size(); ++i) {
    if (t <= gradient[i].position) {
      float span = gradient[i].position - gradient[i - 1].position;
      return Lerp(gradient[i - 1].color, gradient[i].color,
                  span > 0 ? (t - gradient[i - 1].position) / span : 1);
    }
  }
  return gradient.back().color;
}

namespace {

// Three box blurs in a row come close to a Gaussian; done on a quarter-size copy.
png::Image BlurredQuarter(const png::Image& full, int radius) {
  uint32_t w = std::max(1u, full.width / 4), h = std::max(1u, full.height / 4);
  png::Image small{w, h, Pixels(size_t{w} * h * 4, 0)};
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      if (x * 4 + 3 < full.width && y * 4 + 3 < full.height) {
        // A block wholly inside: its four rows of four pixels read straight (most of the screen).
        int sum[4] = {0, 0, 0, 0};
        for (uint32_t dy = 0; dy < 4; ++dy) {
          const uint8_t* row = &full.rgba[(size_t{y * 4 + dy} * full.width + size_t{x} * 4) * 4];
          for (int k = 0; k < 16; ++k)
            sum[k & 3] += row[k];
        }
        for (int c = 0; c < 4; ++c)
          small.rgba[(size_t{y} * w + x) * 4 + static_cast<size_t>(c)] = static_cast<uint8_t>(sum[c] / 16);
        continue;
      }
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (uint32_t dy = 0; dy < 4; ++dy) {
          for (uint32_t dx = 0; dx < 4; ++dx) {
            uint32_t sx = std::min(full.width - 1, x * 4 + dx), sy = std::min(full.height - 1, y * 4 + dy);
            sum += full.rgba[(size_t{sy} * full.width + sx) * 4 + static_cast<size_t>(c)];
          }
        }
        small.rgba[(size_t{y} * w + x) * 4 + static_cast<size_t>(c)] = static_cast<uint8_t>(sum / 16);
      }
    }
  }
  // Each pass a running sum over 2 * radius + 1 pixels, the edges repeated; rows with their four channels
  // together, columns a whole row of sums at a time (in the order the pixels lie).
  const int span = 2 * radius + 1;
  // sum / span for every sum there can be: a division per byte costs more than the rest of a pass.
  std::vector<uint8_t> mean(static_cast<size_t>(255 * span + 1));
  for (size_t x = 0; x < mean.size(); ++x)
    mean[x] = static_cast<uint8_t>(x / static_cast<size_t>(span));
  const size_t stride = size_t{w} * 4;
  Pixels tmp(small.rgba.size(), 0);
  auto rows = [&] {
    const int n = static_cast<int>(w);
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* in = &small.rgba[y * stride];
      uint8_t* out = &tmp[y * stride];
      int sum[4] = {0, 0, 0, 0};
      for (int i = -radius; i <= radius; ++i) {
        for (int c = 0; c < 4; ++c)
          sum[c] += in[std::clamp(i, 0, n - 1) * 4 + c];
      }
      for (int i = 0; i < n; ++i) {
        const uint8_t* in0 = in + std::max(i - radius, 0) * 4;
        const uint8_t* in1 = in + std::min(i + radius + 1, n - 1) * 4;
        for (int c = 0; c < 4; ++c) {
          out[i * 4 + c] = mean[static_cast<size_t>(sum[c])];
          sum[c] += in1[c] - in0[c];
        }
      }
    }
  };
  auto columns = [&] {
    const int n = static_cast<int>(h);
    std::vector<int> sum(stride, 0);
    auto row = [&](int i) { return &small.rgba[static_cast<size_t>(std::clamp(i, 0, n - 1)) * stride]; };
    for (int i = -radius; i <= radius; ++i) {
      const uint8_t* in = row(i);
      for (size_t k = 0; k < stride; ++k)
        sum[k] += in[k];
    }
    for (int i = 0; i < n; ++i) {
      uint8_t* out = &tmp[static_cast<size_t>(i) * stride];
      const uint8_t *in0 = row(i - radius), *in1 = row(i + radius + 1);
      for (size_t k = 0; k < stride; ++k) {
        out[k] = mean[static_cast<size_t>(sum[k])];
        sum[k] += in1[k] - in0[k];
      }
    }
  };
  for (int k = 0; k < 3; ++k) {
    rows();
    small.rgba.swap(tmp);
    columns();
    small.rgba.swap(tmp);
  }
  return small;
}

}  // namespace

bool Image::DrawMaterial(DrawContext& ctx) {
  const Rect& r = node().rect.rect;
  auto tex = [&](const std::string& key) -> TextureId {
    auto it = material.textures.find(key);
    return it != material.textures.end() && engine().sprites()
               ? engine().sprites()->Texture(ctx.painter, it->second)
               : 0;
  };
  if (material.textures.contains("_Tex0") || material.textures.contains("_Tex1")) {
    float t =
        std::clamp(material.floats.contains("_Dist0") ? material.floats.at("_Dist0") : 0.0f, 0.0f, 1.0f);
    TexturedRect(ctx, node(), tex("_Tex0"), r, color, {0, 0, 1, 1});
    if (t > 0)
      TexturedRect(ctx, node(), tex("_Tex1"), r, Rgba{color.r, color.g, color.b, color.a * t}, {0, 0, 1, 1});
    return true;
  }
  if (auto it = material.floats.find("_AlphaLerp"); it != material.floats.end()) {
    float strength = std::clamp(it->second, 0.0f, 1.0f);
    Vec2 out = ctx.painter.OutputSize();
    if (strength <= 0.001f) {
      blurTexture_.Reset();  // faded out: the next showing blurs what is below then
    } else {
      // What lies below is read back and blurred once when the panel starts to show, then kept while
      // it fades in and stays: a popup's backdrop holds still, and reading back every frame is slow.
      if (!blurTexture_ || blurSize_.x != out.x || blurSize_.y != out.y) {
        png::Image below = ctx.painter.Screenshot();
        png::Image blurred = BlurredQuarter(below, 7);
        blurTexture_ = TextureHandle(
            ctx.painter, ctx.painter.CreateTexture(blurred.width, blurred.height, blurred.rgba.data()));
        blurSize_ = out;
      }
      // The capture covers the whole window: map this rectangle's corners onto it.
      Vec2 c[4];
      Corners(c);
      std::vector<Vertex> v;
      for (int k = 0; k < 4; ++k)
        v.push_back({c[k], Rgba{1, 1, 1, strength * ctx.alpha}, {c[k].x / out.x, c[k].y / out.y}});
      ctx.painter.DrawTriangles(blurTexture_.get(), v, {0, 1, 2, 0, 2, 3});
    }
    TexturedRect(ctx, node(), 0, r, color, {0, 0, 1, 1});
    return true;
  }
  return false;
}

void Image::Warm(DrawContext& ctx) {
  // A material's textures are only loaded: the blur reads back what is below it, which is not there yet.
  if (!material.textures.empty() || material.floats.contains("_AlphaLerp")) {
    if (SpriteLibrary* sprites = engine().sprites()) {
      for (const auto& [key, name] : material.textures)
        sprites->Texture(ctx.painter, name);
    }
    return;
  }
  Draw(ctx);
}

void Image::Draw(DrawContext& ctx) {
  const Rect& r = node().rect.rect;
  if (r.width <= 0 || r.height <= 0) return;
  if (DrawMaterial(ctx)) return;
  TextureId tex = 0;
  if (!sprite.empty() && engine().sprites()) tex = engine().sprites()->Texture(ctx.painter, sprite);
  if (slice > 0 && tex) {
    DrawGrid(ctx, tex);
    return;
  }
  if (gradient.empty()) {
    TexturedRect(ctx, node(), tex, r, color, {0, 0, 1, 1});
    return;
  }
  // Strips between the stops along the axis; each strip is exact for a linear gradient.
  float rad = gradientAngle * 3.14159265f / 180.0f;
  Vec2 dir{std::cos(rad), std::sin(rad)};
  bool vertical = std::fabs(dir.y) > std::fabs(dir.x);
  bool reversed = vertical ? dir.y < 0 : dir.x < 0;
  const Affine& m = node().rect.localToPixels;
  std::vector<float> cuts{0, 1};
  for (const auto& s : gradient) {
    if (s.position > 0 && s.position < 1) cuts.push_back(s.position);
  }
  std::sort(cuts.begin(), cuts.end());
  auto colorAt = [&](float t) {
    Rgba c = GradientAt(reversed ? 1 - t : t);
    return Rgba{c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a * ctx.alpha};
  };
  // One quad a strip, each with its own share of the sprite.
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    float a = cuts[i], b = cuts[i + 1];
    if (b <= a) continue;
    Vec2 p[4];
    Rgba c[4];
    Vec2 uv[4];
    if (vertical) {
      float y0 = r.y + r.height * a, y1 = r.y + r.height * b;
      p[0] = {r.x, y1}, p[1] = {r.x + r.width, y1}, p[2] = {r.x + r.width, y0}, p[3] = {r.x, y0};
      c[0] = c[1] = colorAt(b);
      c[2] = c[3] = colorAt(a);
      // The sprite's rows run from the top, the layout's from the bottom.
      uv[0] = {0, 1 - b}, uv[1] = {1, 1 - b}, uv[2] = {1, 1 - a}, uv[3] = {0, 1 - a};
    } else {
      float x0 = r.x + r.width * a, x1 = r.x + r.width * b;
      p[0] = {x0, r.y + r.height}, p[1] = {x1, r.y + r.height}, p[2] = {x1, r.y}, p[3] = {x0, r.y};
      c[0] = c[3] = colorAt(a);
      c[1] = c[2] = colorAt(b);
      uv[0] = {a, 0}, uv[1] = {b, 0}, uv[2] = {b, 1}, uv[3] = {a, 1};
    }
    std::vector<Vertex> vertices;
    for (int k = 0; k < 4; ++k)
      vertices.push_back({m.Apply(p[k]), c[k], uv[k]});
    ctx.painter.DrawTriangles(tex, vertices, {0, 1, 2, 0, 2, 3});
  }
}

// The rectangle cut at the slice borders and at the gradient's stops; each cell is one quad whose corners
// take the sprite's texture position and the gradient's colour there.
void Image::DrawGrid(DrawContext& ctx, TextureId tex) {
  const Rect& r = node().rect.rect;
  const float border = std::min(slice * std::min(r.width, r.height), 0.5f * std::min(r.width, r.height));
  const float bx = border / r.width, by = border / r.height;
  float rad = gradientAngle * 3.14159265f / 180.0f;
  const bool vertical = std::fabs(std::sin(rad)) > std::fabs(std::cos(rad));
  const bool reversed = vertical ? std::sin(rad) < 0 : std::cos(rad) < 0;
  std::vector<float> xs{0, bx, 1 - bx, 1}, ys{0, by, 1 - by, 1};
  for (const auto& s : gradient) {
    if (s.position > 0 && s.position < 1) (vertical ? ys : xs).push_back(s.position);
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  // Screen share → sprite share: the borders map to `slice` of the sprite, the middle stretches.
  auto texture = [this](float f, float b) {
    if (b <= 0) return f;
    if (f <= b) return f / b * slice;
    if (f >= 1 - b) return 1 - (1 - f) / b * slice;
    return slice + (f - b) / (1 - 2 * b) * (1 - 2 * slice);
  };
  auto colorAt = [&](float fx, float fy) {
    Rgba c{1, 1, 1, 1};
    if (!gradient.empty()) {
      const float t = vertical ? fy : fx;
      c = GradientAt(reversed ? 1 - t : t);
    }
    return Rgba{c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a * ctx.alpha};
  };
  const Affine& m = node().rect.localToPixels;
  std::vector<Vertex> vertices;
  std::vector<int> indices;
  for (size_t j = 0; j + 1 < ys.size(); ++j) {
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      const auto base = static_cast<int>(vertices.size());
      // Top left, top right, bottom right, bottom left; the sprite's rows run from the top.
      for (const auto& [fx, fy] : {std::pair{xs[i], ys[j + 1]}, std::pair{xs[i + 1], ys[j + 1]},
                                   std::pair{xs[i + 1], ys[j]}, std::pair{xs[i], ys[j]}}) {
        vertices.push_back({m.Apply({r.x + r.width * fx, r.y + r.height * fy}),
                            colorAt(fx, fy),
                            {texture(fx, bx), 1 - texture(fy, by)}});
      }
      for (int k : {0, 1, 2, 0, 2, 3})
        indices.push_back(base + k);
    }
  }
  ctx.painter.DrawTriangles(tex, vertices, indices);
}

}  // namespace strilka
