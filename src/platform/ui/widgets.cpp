/*
 * Implements the UI components: they declare their settings, react to pointer events and per-frame
 * updates, lay out children or text, and draw themselves as quads and triangles. Geometry stays in
 * layout units with y up and is mapped through the node's localToPixels when it is handed to the
 * painter, where the group alpha of the draw context is multiplied in as well. Text lays itself
 * out lazily from Draw, while layout groups rewrite their children's rectangles during layout.
 * Scrolling, button tints and triggered clips work by changing fields of a node or graphic in
 * Update, which layout and drawing then read.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/formats/picture.h"
#include "platform/services/audio.h"
#include "platform/services/device.h"
#include "platform/ui/controls.h"

namespace strilka {
namespace {

// Text and LayoutGroup declare their alignment from this one table, so both accept the same names.
// The table is static, so the returned reference stays valid.
const std::vector<std::pair<const char*, TextAlign>>& AlignNames() {
  static const std::vector<std::pair<const char*, TextAlign>> names = {
      {"TopLeft", TextAlign::TopLeft},        {"Top", TextAlign::Top},
      {"TopRight", TextAlign::TopRight},      {"Left", TextAlign::Left},
      {"Center", TextAlign::Center},          {"Right", TextAlign::Right},
      {"BottomLeft", TextAlign::BottomLeft},  {"Bottom", TextAlign::Bottom},
      {"BottomRight", TextAlign::BottomRight}};
  return names;
}

// Horizontal and vertical placement of an alignment: 0 start (left / top), 0.5 middle, 1 end.
float AlignX(TextAlign a) {
  switch (a) {
    case TextAlign::TopLeft:
    case TextAlign::Left:
    case TextAlign::BottomLeft:
      return 0;
    case TextAlign::TopRight:
    case TextAlign::Right:
    case TextAlign::BottomRight:
      return 1;
    // Top, Center and Bottom end up here, in the middle horizontally.
    default:
      return 0.5f;
  }
}
float AlignY(TextAlign a) {
  switch (a) {
    case TextAlign::TopLeft:
    case TextAlign::Top:
    case TextAlign::TopRight:
      return 0;
    case TextAlign::BottomLeft:
    case TextAlign::Bottom:
    case TextAlign::BottomRight:
      return 1;
    // Left, Center and Right end up here, in the middle vertically.
    default:
      return 0.5f;
  }
}

// Corners go top left, top right, bottom right, bottom left, the same order as Graphic::Corners.
// The context's alpha is applied here, so callers must pass a colour that does not include it yet.
void TexturedRect(DrawContext& ctx, const Node& node, TextureId tex, const Rect& local, const Rgba& color,
                  Rect uv) {
  const Affine& m = node.rect.localToPixels;
  // Layout space has y up: the top left corner is (x, y + height).
  Vec2 corners[4] = {m.Apply({local.x, local.y + local.height}),
                     m.Apply({local.x + local.width, local.y + local.height}),
                     m.Apply({local.x + local.width, local.y}), m.Apply({local.x, local.y})};
  Rgba c{color.r, color.g, color.b, color.a * ctx.alpha};
  Rgba colors[4] = {c, c, c, c};
  ctx.painter.Quad(tex, corners, colors, uv);
}

// Pairs up a flat list: 0, 1, 0.5, 2 becomes the keys (0, 1) and (0.5, 2). The loop bound drops a
// leftover last number; the check on ClipSettings reports lists of odd length.
std::vector<TriggerAnimator::Key> Keys(const std::vector<float>& flat) {
  std::vector<TriggerAnimator::Key> keys;
  for (size_t i = 0; i + 1 < flat.size(); i += 2)
    keys.push_back({flat[i], flat[i + 1]});
  return keys;
}

std::vector<float> Flat(const std::vector<TriggerAnimator::Key>& keys) {
  std::vector<float> flat;
  for (const auto& k : keys) {
    flat.push_back(k.time);
    flat.push_back(k.value);
  }
  return flat;
}

// Linear interpolation between neighbouring keys, which must be in ascending time. Before the
// first key and after the last one the end values hold; a track without keys gives the fallback.
// With keys (0, 1) and (0.5, 2), t = 0.25 gives f = 0.5 and so 1.5.
float Sample(const std::vector<TriggerAnimator::Key>& keys, float t, float fallback) {
  if (keys.empty()) return fallback;
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      float span = keys[i].time - keys[i - 1].time;
      float f = span > 0 ? (t - keys[i - 1].time) / span : 1;
      return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * f;
    }
  }
  return keys.back().value;
}

}  // namespace

void Graphic::DeclareProperties(Props<Graphic>& p) {
  p.Base<Component>();
  p.Add("color", &Graphic::color);
  p.Add("raycastTarget", &Graphic::raycastTarget);
  // The component keeps floats and textures in maps by name, while the settings hold them as lists
  // of entries; the two functions convert each way.
  p.Computed<MaterialSettings>(
      "material",
      [](const Graphic& g) {
        MaterialSettings m{g.material.id, {}, {}};
        for (const auto& [name, value] : g.material.floats)
          m.floats.push_back({name, value});
        for (const auto& [name, texture] : g.material.textures)
          m.textures.push_back({name, texture});
        return m;
      },
      [](Graphic& g, MaterialSettings m) {
        // Starting from a fresh material drops names that the new settings no longer list. If a
        // name is listed twice, the later entry wins.
        g.material = Material{m.id, {}, {}};
        for (const auto& f : m.floats)
          g.material.floats[f.name] = f.value;
        for (const auto& t : m.textures)
          g.material.textures[t.name] = t.texture;
      });
}

void MaterialSettings::DeclareProperties(Props<MaterialSettings>& p) {
  p.Add("id", &MaterialSettings::id);
  p.Add("floats", &MaterialSettings::floats);
  p.Add("textures", &MaterialSettings::textures);
}
void MaterialSettings::Float::DeclareProperties(Props<Float>& p) {
  p.Add("name", &Float::name);
  p.Add("value", &Float::value);
}
void MaterialSettings::Texture::DeclareProperties(Props<Texture>& p) {
  p.Add("name", &Texture::name);
  p.Add("texture", &Texture::texture);
}

void Graphic::Corners(Vec2 out[4]) const {
  const Rect& r = node().rect.rect;
  const Affine& m = node().rect.localToPixels;
  out[0] = m.Apply({r.x, r.y + r.height});
  out[1] = m.Apply({r.x + r.width, r.y + r.height});
  out[2] = m.Apply({r.x + r.width, r.y});
  out[3] = m.Apply({r.x, r.y});
}

void Image::DeclareProperties(Props<Image>& p) {
  p.Base<Graphic>();
  p.Add("sprite", &Image::sprite);
  p.Computed<Gradient>(
      "gradient",
      [](const Image& i) {
        return Gradient{i.gradient, i.gradientAngle};
      },
      [](Image& i, Gradient g) { i.SetGradient(g); }, {},
      [](const Gradient& g) -> std::string {
        // A single stop has nothing to blend with and is refused. No stops at all is accepted and
        // means a plain fill with the image's colour.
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

// GradientAt walks the stops in ascending position, so they are put in order once the settings are
// in. The stable sort keeps stops that share a position in the order they were written.
void Image::OnSettingsRead() {
  std::stable_sort(gradient.begin(), gradient.end(),
                   [](const auto& a, const auto& b) { return a.position < b.position; });
}

// Finds the first stop at or past t and blends from the one before it; outside the stops the end
// colours hold. With stops at 0.2 and 0.8, t = 0.5 is an even mix of the two, and t = 0.1 is the
// colour of the first.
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

void Image::OnDestroy() {
  if (blurTexture_) engine().painter().DestroyTexture(blurTexture_);
  // The handle is cleared so that a second call does not destroy the same texture again.
  blurTexture_ = 0;
}

namespace {

// Three box blurs in a row come close to a Gaussian; done on a quarter-size copy.
png::Image BlurredQuarter(const png::Image& full, int radius) {
  // At least one pixel each way, so a capture smaller than 4 pixels still gives a picture.
  uint32_t w = std::max(1u, full.width / 4), h = std::max(1u, full.height / 4);
  png::Image small{w, h, std::vector<uint8_t>(size_t{w} * h * 4)};
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (uint32_t dy = 0; dy < 4; ++dy) {
          for (uint32_t dx = 0; dx < 4; ++dx) {
            // The clamp matters for a capture under 4 pixels wide or high, where the 4 by 4 block
            // reaches past the edge; otherwise w * 4 and h * 4 stay within the capture.
            uint32_t sx = std::min(full.width - 1, x * 4 + dx), sy = std::min(full.height - 1, y * 4 + dy);
            sum += full.rgba[(size_t{sy} * full.width + sx) * 4 + static_cast<size_t>(c)];
          }
        }
        // The mean of the 16 source pixels, taken for each channel on its own.
        small.rgba[(size_t{y} * w + x) * 4 + static_cast<size_t>(c)] = static_cast<uint8_t>(sum / 16);
      }
    }
  }
  std::vector<uint8_t> tmp(small.rgba.size());
  // One box blur along rows or columns with a running sum, so the cost per pixel does not grow
  // with the radius. Row 30, 60, 90 with radius 1: the sum starts at 30 + 30 + 60 = 120 and gives
  // 40, then adds 90 and drops 30 for 60, then again adds 90 and drops 30 for 80.
  auto pass = [&](bool horizontal) {
    int n = horizontal ? static_cast<int>(w) : static_cast<int>(h);
    int lines = horizontal ? static_cast<int>(h) : static_cast<int>(w);
    for (int line = 0; line < lines; ++line) {
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int i) -> size_t {
          // Positions past either end repeat the edge pixel, so borders do not darken and the
          // index stays in range.
          i = std::clamp(i, 0, n - 1);
          return horizontal
                     ? (static_cast<size_t>(line) * w + static_cast<size_t>(i)) * 4 + static_cast<size_t>(c)
                     : (static_cast<size_t>(i) * w + static_cast<size_t>(line)) * 4 + static_cast<size_t>(c);
        };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
          sum += small.rgba[at(i)];
        for (int i = 0; i < n; ++i) {
          tmp[at(i)] = static_cast<uint8_t>(sum / (2 * radius + 1));
          sum += small.rgba[at(i + radius + 1)] - small.rgba[at(i - radius)];
        }
      }
    }
    // The pass reads one buffer and writes the other, because the running sum still needs the
    // unblurred values it drops. The swap makes this result the input of the next pass.
    small.rgba.swap(tmp);
  };
  for (int k = 0; k < 3; ++k) {
    pass(true);
    pass(false);
  }
  return small;
}

}  // namespace

// Draws the two effects chosen by the names in the material and returns true when the rectangle
// has been painted, which tells Draw to skip its sprite and gradient path. The texture pair takes
// precedence over _AlphaLerp when a material has both.
bool Image::DrawMaterial(DrawContext& ctx) {
  const Rect& r = node().rect.rect;
  // A name the material lacks, or an engine without sprites, gives texture 0.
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
    // The first picture keeps its full alpha and the second is laid over it. With color.a at 0.8
    // and t at 0.5 the second goes out with alpha 0.4; at 0 it is not drawn.
    if (t > 0)
      TexturedRect(ctx, node(), tex("_Tex1"), r, Rgba{color.r, color.g, color.b, color.a * t}, {0, 0, 1, 1});
    return true;
  }
  if (auto it = material.floats.find("_AlphaLerp"); it != material.floats.end()) {
    float strength = std::clamp(it->second, 0.0f, 1.0f);
    // Capturing and blurring the window is costly, so it is skipped when the result could hardly
    // be seen. The colour fill below is drawn in either case.
    if (strength > 0.001f) {
      // The capture has to be taken before this image draws its own fill, or the fill would be
      // blurred along with the background.
      png::Image below = ctx.painter.Screenshot();
      // The radius runs from 1 to 7 pixels of the quarter-size copy: strength 0.5 gives 1 + 3 = 4,
      // which spans about 16 pixels of the window.
      png::Image blurred = BlurredQuarter(below, 1 + static_cast<int>(strength * 6));
      // A new texture is made at each draw, so the previous one goes before its handle is
      // overwritten.
      if (blurTexture_) ctx.painter.DestroyTexture(blurTexture_);
      blurTexture_ = ctx.painter.CreateTexture(blurred.width, blurred.height, blurred.rgba.data());
      // The capture covers the whole window: map this rectangle's corners onto it.
      Vec2 out = ctx.painter.OutputSize();
      Vec2 c[4];
      // The corners come in window pixels, so dividing by the output size gives texture
      // coordinates: x = 480 in a window 1920 wide samples at 0.25. Strength also sets the alpha,
      // so a weak blur lets the sharp background through.
      Corners(c);
      std::vector<Vertex> v;
      for (int k = 0; k < 4; ++k)
        v.push_back({c[k], Rgba{1, 1, 1, strength * ctx.alpha}, {c[k].x / out.x, c[k].y / out.y}});
      ctx.painter.DrawTriangles(blurTexture_, v, {0, 1, 2, 0, 2, 3});
    }
    TexturedRect(ctx, node(), 0, r, color, {0, 0, 1, 1});
    return true;
  }
  return false;
}

void Image::Draw(DrawContext& ctx) {
  const Rect& r = node().rect.rect;
  if (r.width <= 0 || r.height <= 0) return;
  // A material that draws itself replaces both sprite and gradient, so it is asked first.
  if (DrawMaterial(ctx)) return;
  TextureId tex = 0;
  if (!sprite.empty() && engine().sprites()) tex = engine().sprites()->Texture(ctx.painter, sprite);
  if (gradient.empty()) {
    TexturedRect(ctx, node(), tex, r, color, {0, 0, 1, 1});
    return;
  }
  // Strips between the stops along the axis; each strip is exact for a linear gradient.
  float rad = gradientAngle * 3.14159265f / 180.0f;
  // The angle is measured with y up: 0 points right and 90 points up. The gradient then snaps to
  // the axis that the direction is closer to, so 30 degrees runs horizontally and 100 vertically.
  Vec2 dir{std::cos(rad), std::sin(rad)};
  bool vertical = std::fabs(dir.y) > std::fabs(dir.x);
  bool reversed = vertical ? dir.y < 0 : dir.x < 0;
  const Affine& m = node().rect.localToPixels;
  std::vector<float> cuts{0, 1};
  for (const auto& s : gradient) {
    if (s.position > 0 && s.position < 1) cuts.push_back(s.position);
  }
  std::sort(cuts.begin(), cuts.end());
  std::vector<Vertex> vertices;
  std::vector<int> indices;
  auto colorAt = [&](float t) {
    Rgba c = GradientAt(reversed ? 1 - t : t);
    // The image's colour tints the gradient, with alpha multiplied in together with the group's.
    // These vertices do not pass through TexturedRect, so the context's alpha has to be applied
    // here.
    return Rgba{c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a * ctx.alpha};
  };
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    float a = cuts[i], b = cuts[i + 1];
    // Stops that share a position make a strip without width, which is left out.
    if (b <= a) continue;
    Vec2 p[4];
    Rgba c[4];
    if (vertical) {
      float y0 = r.y + r.height * a, y1 = r.y + r.height * b;
      p[0] = {r.x, y1}, p[1] = {r.x + r.width, y1}, p[2] = {r.x + r.width, y0}, p[3] = {r.x, y0};
      c[0] = c[1] = colorAt(b);
      c[2] = c[3] = colorAt(a);
    } else {
      float x0 = r.x + r.width * a, x1 = r.x + r.width * b;
      p[0] = {x0, r.y + r.height}, p[1] = {x1, r.y + r.height}, p[2] = {x1, r.y}, p[3] = {x0, r.y};
      c[0] = c[3] = colorAt(a);
      c[1] = c[2] = colorAt(b);
    }
    // Each strip brings four vertices of its own, so its indices start after those of earlier
    // strips: the second uses 4, 5, 6 and 4, 6, 7.
    int base = static_cast<int>(vertices.size());
    for (int k = 0; k < 4; ++k)
      vertices.push_back({m.Apply(p[k]), c[k], {k == 1 || k == 2 ? 1.f : 0.f, k >= 2 ? 1.f : 0.f}});
    for (int idx : {0, 1, 2, 0, 2, 3})
      indices.push_back(base + idx);
  }
  ctx.painter.DrawTriangles(tex, vertices, indices);
}

void RawImage::SetPicture(const Picture& picture) {
  // Releases the texture of an earlier picture first. A picture without pixels therefore leaves
  // the image blank instead of showing the old one.
  OnDestroy();
  if (!picture.HasPixels()) return;
  texture_ = engine().painter().CreateTexture(picture.width, picture.height, picture.rgba.data());
  owned_ = true;
}

// Destroys the texture only if SetPicture created it. A handle that is not marked as owned is
// merely forgotten, as it is not this component's to destroy.
void RawImage::OnDestroy() {
  if (owned_ && texture_) engine().painter().DestroyTexture(texture_);
  texture_ = 0;
  owned_ = false;
}

void RawImage::Draw(DrawContext& ctx) {
  if (!texture_) return;
  TexturedRect(ctx, node(), texture_, node().rect.rect, color, uvRect);
}

void Text::SetText(std::string text) {
  // Nothing has to be marked as changed: Rebuild compares the text with the one it last laid out.
  text_ = std::move(text);
}

void Text::DeclareProperties(Props<Text>& p) {
  p.Base<Graphic>();
  p.Add("text", &Text::text_);
  p.Add("fontSize", &Text::fontSize, Range{1, 1000});
  p.Add("bold", &Text::bold);
  p.Add("richText", &Text::richText);
  p.Add("wrap", &Text::wrap);
  p.Enum("alignment", &Text::alignment, AlignNames());
  p.Add("autoSize", &Text::autoSize);
  p.Add("autoSizeMin", &Text::autoSizeMin, Range{1, 1000});
  p.Add("autoSizeMax", &Text::autoSizeMax, Range{1, 1000});
  // Neither bound can be checked alone, so the pair is checked together; equal bounds are
  // accepted.
  p.Check([](const Text& t) -> std::string {
    return t.autoSizeMax < t.autoSizeMin ? "autoSizeMax is below autoSizeMin" : "";
  });
}

// Lays the text out at one font size and tells whether it fits the node's rectangle. Spans are cut
// into tokens, tokens are gathered into lines, and lines become positioned pieces. The pieces are
// written only when `out` is given, so Rebuild can try sizes without touching the ones in use; the
// size used and the line count are written on every call.
bool Text::Fits(float size, std::vector<Piece>* out, Vec2* used, int* lineCount) {
  FontService& fonts = engine().fonts();
  const float scale = engine().CanvasScale();
  const Rect box = node().rect.rect;
  std::vector<RichSpan> spans = richText
                                    ? ParseRichText(text_)
                                    : std::vector<RichSpan>{RichSpan{RichSpan::Kind::Text, text_, 100, 100}};

  struct Token {
    std::string text, sprite;
    float width = 0, height = 0;  // layout units
    int pixels = 0;
    bool space = false, lineBreak = false;
    float lineHeightPercent = 100;
  };
  std::vector<Token> tokens;
  for (const RichSpan& span : spans) {
    // Text is measured at the whole pixel size it will be drawn with and divided back to layout
    // units, so the layout matches the glyphs. Size 24 at 50 percent with a canvas scale of 1.5
    // gives 18 pixels.
    int px = std::max(1, static_cast<int>(std::lround(size * span.sizePercent / 100.0f * scale)));
    float lineH = fonts.LineHeight(px, bold) / scale;
    if (span.kind == RichSpan::Kind::LineBreak) {
      tokens.push_back(Token{{}, {}, 0, lineH, px, false, true, span.lineHeightPercent});
    } else if (span.kind == RichSpan::Kind::Sprite) {
      // An inline sprite takes a square as high as the text line.
      tokens.push_back(Token{{}, span.text, lineH, lineH, px, false, false, span.lineHeightPercent});
    } else {
      size_t i = 0;
      const std::string& t = span.text;
      // Cuts the text into runs of spaces and runs of everything else, the places where a line may
      // wrap. Only the plain space counts; other white space stays inside a word.
      while (i < t.size()) {
        bool space = t[i] == ' ';
        size_t j = i;
        while (j < t.size() && (t[j] == ' ') == space)
          ++j;
        std::string word = t.substr(i, j - i);
        tokens.push_back(Token{
            word, {}, fonts.Width(word, px, bold) / scale, lineH, px, space, false, span.lineHeightPercent});
        i = j;
      }
    }
  }

  struct Line {
    std::vector<size_t> tokens;
    float width = 0, height = 0;
  };
  // One line exists from the start, so lines.back() is valid and even a text without tokens has a
  // line.
  std::vector<Line> lines(1);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& tk = tokens[i];
    Line& line = lines.back();
    line.height = std::max(line.height, tk.height * tk.lineHeightPercent / 100.0f);
    // The break has already given its height to the line it ends, so two breaks in a row leave a
    // visible blank line.
    if (tk.lineBreak) {
      lines.emplace_back();
      continue;
    }
    // A word moves down when it would pass the right edge: 70 used plus 40 in a box of 100 wraps.
    // The first word of a line stays even if it is too wide, as a new line would not help it; the
    // final test then reports that the text does not fit. The small tolerance absorbs rounding.
    if (wrap && !tk.space && !line.tokens.empty() && line.width + tk.width > box.width + 0.01f) {
      // Trailing spaces do not count at the end of a line.
      while (!line.tokens.empty() && tokens[line.tokens.back()].space) {
        line.width -= tokens[line.tokens.back()].width;
        line.tokens.pop_back();
      }
      // Adding a line can move the vector's storage, so `line` must not be used after this; the
      // code below goes through lines.back() again.
      lines.emplace_back();
      lines.back().height = tk.height * tk.lineHeightPercent / 100.0f;
    }
    // Spaces at the start of a later line are dropped, so wrapped lines begin flush with their
    // edge. On the first line they are kept as indentation.
    if (tk.space && lines.back().tokens.empty() && lines.size() > 1) continue;
    lines.back().tokens.push_back(i);
    lines.back().width += tk.width;
  }
  float totalH = 0, maxW = 0;
  for (auto& l : lines) {
    // A line without tokens, such as the one after a final break, still takes up the height of
    // plain text.
    if (l.height == 0) l.height = fonts.LineHeight(std::max(1, static_cast<int>(size * scale)), bold) / scale;
    totalH += l.height;
    maxW = std::max(maxW, l.width);
  }
  *used = {maxW, totalH};
  *lineCount = static_cast<int>(lines.size());
  if (out) {
    out->clear();
    // With y up, the block hangs down from `top`. In a box from 0 to 100 with 40 of text, middle
    // alignment gives 100 - 60 * 0.5 = 70, so the text spans 70 down to 30.
    float top = box.y + box.height - (box.height - totalH) * AlignY(alignment);
    for (const Line& l : lines) {
      // Each line is aligned by its own width.
      float x = box.x + (box.width - l.width) * AlignX(alignment);
      for (size_t idx : l.tokens) {
        const Token& tk = tokens[idx];
        // Spaces make no piece; they only move x forward.
        if (!tk.space) {
          // Pieces sit on the line's bottom: taller runs (bigger text) push the line down.
          out->push_back(Piece{Rect{x, top - l.height, tk.width, tk.height}, tk.text, tk.sprite, tk.pixels});
        }
        x += tk.width;
      }
      top -= l.height;
    }
  }
  return maxW <= box.width + 0.01f && totalH <= box.height + 0.01f;
}

void Text::Rebuild() {
  const Rect box = node().rect.rect;
  const float scale = engine().CanvasScale();
  // Compared in place: text layout is checked for every text on every frame.
  if (laidOut_ && laidOut_->text == text_ && laidOut_->fontSize == fontSize && laidOut_->width == box.width &&
      laidOut_->height == box.height && laidOut_->canvasScale == scale &&
      laidOut_->autoSizeMin == autoSizeMin && laidOut_->autoSizeMax == autoSizeMax &&
      laidOut_->alignment == alignment && laidOut_->bold == bold && laidOut_->autoSize == autoSize &&
      laidOut_->richText == richText && laidOut_->wrap == wrap)
    return;
  // These are the values that Fits and the size search depend on. A new setting that affects
  // layout has to be added both here and to the comparison above, or the old pieces stay in use
  // after it changes. Colour is left out because Draw applies it to the finished pieces.
  laidOut_ = LayoutInputs{text_,       fontSize,  box.width, box.height, scale,    autoSizeMin,
                          autoSizeMax, alignment, bold,      autoSize,   richText, wrap};
  float size = fontSize;
  if (autoSize) {
    // The largest whole size between the bounds that fits; the minimum when none does.
    int lo = static_cast<int>(std::ceil(autoSizeMin)), hi = static_cast<int>(std::floor(autoSizeMax));
    int best = lo;
    Vec2 used;
    int n = 0;
    // Binary search, resting on the idea that if a size fits, smaller ones fit too. With bounds 10
    // and 40 and 25 the largest that fits, it tries 25, 33, 29, 27 and 26 and keeps 25.
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (Fits(static_cast<float>(mid), nullptr, &used, &n)) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    size = static_cast<float>(best);
  }
  usedSize_ = size;
  // The search above only measured, so the chosen size is laid out once more to fill the pieces.
  Fits(size, &pieces_, &textSize_, &lines_);
}

void Text::Draw(DrawContext& ctx) {
  if (text_.empty()) return;
  Rebuild();
  FontService& fonts = engine().fonts();
  for (const Piece& p : pieces_) {
    if (!p.sprite.empty()) {
      TextureId tex = engine().sprites() ? engine().sprites()->Texture(ctx.painter, p.sprite) : 0;
      // Inline sprites keep their own colours and follow only the alpha of the text.
      if (tex) TexturedRect(ctx, node(), tex, p.rect, Rgba{1, 1, 1, color.a}, {0, 0, 1, 1});
      continue;
    }
    // Runs live in the font cache beyond this frame: they belong to the real painter.
    const TextRun& run = fonts.Run(engine().painter(), p.text, p.pixels, bold);
    if (!run.texture) continue;
    // Run sizes are in pixels, so they are divided by the scale: 30 pixels at scale 1.5 make 20
    // units, which localToPixels is expected to bring back to 30.
    float scale = engine().CanvasScale();
    // The run's own pixel size decides the drawn size, so glyphs are never stretched.
    Rect r{p.rect.x, p.rect.y + p.rect.height - run.size.y / scale, run.size.x / scale, run.size.y / scale};
    TexturedRect(ctx, node(), run.texture, r, color, {0, 0, 1, 1});
  }
}

void Button::DeclareProperties(Props<Button>& p) {
  p.Base<Component>();
  p.Add("interactable", &Button::interactable);
  p.Add("normalColor", &Button::normalColor);
  p.Add("highlightedColor", &Button::highlightedColor);
  p.Add("pressedColor", &Button::pressedColor);
  p.Add("disabledColor", &Button::disabledColor);
  p.Add("target", &Button::target);
}

// Without a target from the settings, the button tints the graphic on its own node. The target's
// colour is remembered here, before Update first overwrites it.
void Button::Awake() {
  if (!target) target = node().GetComponent<Graphic>();
  if (target) base_ = target->color;
}

// Climbs from the node to the root. One enabled group that is not interactable is enough to block
// everything beneath it; disabled groups have no say.
bool GroupsAllowInteraction(const Node& node) {
  for (const Node* n = &node; n; n = n->parent()) {
    if (auto* g = n->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
  }
  return true;
}

bool Button::IsInteractable() const {
  return interactable && GroupsAllowInteraction(node());
}

void Button::Update() {
  if (!target) return;
  // Being disabled outranks being pressed, which outranks hovering. The tint multiplies the
  // remembered colour, not the current one, so tints do not build up over frames: 0.8 with a tint
  // of 0.5 stays at 0.4. A colour set on the target from elsewhere is replaced at the next update.
  Rgba tint = !IsInteractable() ? disabledColor
              : pressed_        ? pressedColor
              : hovered_        ? highlightedColor
                                : normalColor;
  target->color = Rgba{base_.r * tint.r, base_.g * tint.g, base_.b * tint.b, base_.a * tint.a};
}

void Button::OnPointerDown(PointerEvent&) {
  // A press on a blocked button is not remembered, so it does not show as pressed if the button
  // becomes available while the pointer is held.
  pressed_ = IsInteractable();
}
void Button::OnPointerUp(PointerEvent&) {
  pressed_ = false;
}
void Button::OnPointerEnter(PointerEvent&) {
  hovered_ = true;
}
void Button::OnPointerExit(PointerEvent&) {
  hovered_ = false;
}
void Button::OnPointerClick(PointerEvent&) {
  // Asked again at the click, since the button or a group above it may have been disabled after
  // the press.
  if (IsInteractable()) onClick.Invoke();
}

void CanvasGroup::DeclareProperties(Props<CanvasGroup>& p) {
  p.Base<Component>();
  p.Add("alpha", &CanvasGroup::alpha, Range{0, 1});
  p.Add("interactable", &CanvasGroup::interactable);
  p.Add("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

// Takes the point back into the node's own space, so rotation and scale are accounted for. A
// transform that cannot be inverted, such as one scaled to zero, covers no area and lets no point
// through; a disabled mask lets every point through.
bool RectMask::RaycastAllowedAt(Vec2 world) const {
  if (!enabled()) return true;
  Affine inverse;
  if (!node().rect.localToWorld.Invert(inverse)) return false;
  return node().rect.rect.Contains(inverse.Apply(world));
}

void RectMask::Draw(DrawContext& ctx) {
  const Rect& r = node().rect.rect;
  const Affine& m = node().rect.localToPixels;
  // Two opposite corners give the clip rectangle. The minimum and the absolute differences make it
  // come out right when the mapping flips an axis.
  Vec2 a = m.Apply({r.x, r.y + r.height}), b = m.Apply({r.x + r.width, r.y});
  ctx.painter.PushClip(
      Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
}

void RectMask::DrawAfterChildren(DrawContext& ctx) {
  // Pairs with the PushClip in Draw, so the clip covers the children and ends before whatever is
  // drawn next.
  ctx.painter.PopClip();
}

float CanvasScaler::ScaleFor(Vec2 px) const {
  // The logarithms need positive ratios, so an unset reference or an empty window gives scale 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || px.x <= 0 || px.y <= 0) return 1;
  // Interpolated in log space, so that halfway between width and height is a geometric mean.
  float w = std::log2(px.x / referenceResolution.x), h = std::log2(px.y / referenceResolution.y);
  // For a 1080 by 1920 reference and a 2160 by 1920 window, w is 1 and h is 0: match 0 gives 2,
  // match 1 gives 1, and 0.5 gives about 1.41.
  return std::exp2(w + (h - w) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
}

void CanvasScaler::DeclareProperties(Props<CanvasScaler>& p) {
  p.Base<Component>();
  p.Add("referenceResolution", &CanvasScaler::referenceResolution);
  p.Add("match", &CanvasScaler::matchWidthOrHeight, Range{0, 1});
}

void LayoutGroup::DeclareProperties(Props<LayoutGroup>& p) {
  p.Base<Component>();
  p.Enum("kind", &LayoutGroup::kind,
         {{"Horizontal", Kind::Horizontal}, {"Vertical", Kind::Vertical}, {"Grid", Kind::Grid}});
  // left, right, top, bottom
  p.Computed<std::vector<float>>(
      "padding",
      [](const LayoutGroup& g) {
        return std::vector<float>{g.paddingLeft, g.paddingRight, g.paddingTop, g.paddingBottom};
      },
      [](LayoutGroup& g, std::vector<float> v) {
        // Relies on the list having the four entries that the check below asks for.
        g.paddingLeft = v[0], g.paddingRight = v[1], g.paddingTop = v[2], g.paddingBottom = v[3];
      },
      {},
      [](const std::vector<float>& v) -> std::string {
        return v.size() == 4 ? "" : " lists left, right, top, bottom";
      });
  p.Add("spacing", &LayoutGroup::spacing);
  p.Add("gridSpacing", &LayoutGroup::gridSpacing);
  p.Add("cellSize", &LayoutGroup::cellSize);
  p.Add("columns", &LayoutGroup::columns, Range{0, 1000});
  p.Add("startVertical", &LayoutGroup::startVertical);
  p.Add("rows", &LayoutGroup::rows, Range{0, 1000});
  p.Add("controlChildWidth", &LayoutGroup::controlChildWidth);
  p.Add("controlChildHeight", &LayoutGroup::controlChildHeight);
  p.Add("fitContent", &LayoutGroup::fitContent);
  p.Enum("childAlignment", &LayoutGroup::childAlignment, AlignNames());
}

// Places the active children in order by rewriting their anchors, position and size, and with
// fitContent resizes the group itself. Both the settings and the current rectangle of the group
// are changed then, so the new size holds for the rest of this layout pass and for later ones.
void LayoutGroup::LayoutChildren() {
  Node& self = node();
  std::vector<Node*> kids;
  for (const auto& c : self.children()) {
    // Inactive and destroyed children take no slot, so the others close up.
    if (c->activeSelf() && !c->destroyed()) kids.push_back(c.get());
  }
  const Rect box = self.rect.rect;
  float innerW = box.width - paddingLeft - paddingRight;
  float innerH = box.height - paddingTop - paddingBottom;
  auto place = [](Node& n, float left, float top, float w, float h) {
    // Children hang from the top-left corner of the group; their pivot stays where it is.
    n.rect.anchorMin = n.rect.anchorMax = {0, 1};
    n.rect.sizeDelta = {w, h};
    // Offsets are given downwards from the top, hence the minus sign. A 100 by 40 child with a
    // centred pivot at left 10 and top 20 gets the position (60, -40).
    n.rect.anchoredPosition = {left + n.rect.pivot.x * w, -top - (1 - n.rect.pivot.y) * h};
  };
  if (kind == Kind::Grid) {
    // The extra spacing in the numerator makes up for the last column, which has no gap after it:
    // an inner width of 320 with cells of 100 and gaps of 10 gives 330 / 110 = 3. A group too
    // narrow for one cell still gets one column.
    int cols = columns > 0
                   ? columns
                   : std::max(1, static_cast<int>((innerW + gridSpacing.x) / (cellSize.x + gridSpacing.x)));
    const int perColumn = std::max(1, rows);
    if (startVertical)
      cols = std::max(1, static_cast<int>((kids.size() + static_cast<size_t>(perColumn) - 1) /
                                          static_cast<size_t>(perColumn)));
    for (size_t i = 0; i < kids.size(); ++i) {
      int cx = static_cast<int>(i) % cols, cy = static_cast<int>(i) / cols;
      // Fills downwards first: with 3 rows, the child at index 5 goes to column 1, row 2.
      if (startVertical) cx = static_cast<int>(i) / perColumn, cy = static_cast<int>(i) % perColumn;
      place(*kids[i], paddingLeft + cx * (cellSize.x + gridSpacing.x),
            paddingTop + cy * (cellSize.y + gridSpacing.y), cellSize.x, cellSize.y);
    }
    if (fitContent) {
      // Filled column by column, a column holds `rows` cells; row by row, the rows hold `cols`.
      int rowCount =
          startVertical
              ? std::min(perColumn, static_cast<int>(kids.size()))
              : static_cast<int>((kids.size() + static_cast<size_t>(cols) - 1) / static_cast<size_t>(cols));
      float h =
          paddingTop + paddingBottom + rowCount * cellSize.y + std::max(0, rowCount - 1) * gridSpacing.y;
      // The difference is added, not the height itself, because with stretched anchors sizeDelta
      // is only the part on top of the anchor span. The rectangle is measured from the pivot, so
      // its y follows from the new height.
      self.rect.sizeDelta.y += h - box.height;
      self.rect.rect.y = -self.rect.pivot.y * h;
      self.rect.rect.height = h;
    }
    return;
  }
  bool vertical = kind == Kind::Vertical;
  // A child's size from its own settings against this rectangle: new children have no layout yet.
  auto sizeOf = [&](const Node* k) {
    const RectTransform& r = k->rect;
    // The anchor span plus sizeDelta: stretched across a box of 300 with a sizeDelta of -20, a
    // child is 280 wide. After place() the anchors coincide and sizeDelta alone holds the size, so
    // the next pass reads the same value back.
    return Vec2{(r.anchorMax.x - r.anchorMin.x) * box.width + r.sizeDelta.x,
                (r.anchorMax.y - r.anchorMin.y) * box.height + r.sizeDelta.y};
  };
  float total = 0;
  for (Node* k : kids)
    total += vertical ? sizeOf(k).y : sizeOf(k).x;
  // There is one gap fewer than there are children. The test for an empty list keeps the unsigned
  // subtraction from wrapping around.
  if (!kids.empty()) total += spacing * static_cast<float>(kids.size() - 1);
  if (fitContent) {
    // Grow or shrink along the axis, keeping the top (or left) edge where it is.
    float want = total + (vertical ? paddingTop + paddingBottom : paddingLeft + paddingRight);
    // The pivot stays put: a list's content hangs from its top with the pivot there.
    if (vertical) {
      self.rect.sizeDelta.y += want - box.height;
      self.rect.rect.y = -self.rect.pivot.y * want;
      self.rect.rect.height = want;
    } else {
      self.rect.sizeDelta.x += want - box.width;
      self.rect.rect.x = -self.rect.pivot.x * want;
      self.rect.rect.width = want;
    }
  }
  // Space left over goes before the first child according to the alignment: 300 inside, 200 used
  // and centred starts 50 below the padding. With fitContent there is nothing left over, and the
  // inner size was measured before the resize above, so the term is switched off.
  float along = vertical ? paddingTop + (innerH - total) * AlignY(childAlignment) * (fitContent ? 0 : 1)
                         : paddingLeft + (innerW - total) * AlignX(childAlignment) * (fitContent ? 0 : 1);
  for (Node* k : kids) {
    Vec2 size = sizeOf(k);
    if (vertical) {
      // Across the axis, a child either fills the inner width or keeps its own and is aligned
      // within it.
      float w = controlChildWidth ? innerW : size.x;
      float left = paddingLeft + (innerW - w) * AlignX(childAlignment);
      place(*k, left, along, w, size.y);
      along += size.y + spacing;
    } else {
      float h = controlChildHeight ? innerH : size.y;
      float top = paddingTop + (innerH - h) * AlignY(childAlignment);
      place(*k, along, top, size.x, h);
      along += size.x + spacing;
    }
  }
}

// Lays out this node and what is beneath it at once, for callers that need the sizes before the
// next regular layout. It starts from the parent's rectangle as it stands, so the parent must have
// been laid out already; a root takes the whole canvas.
void LayoutGroup::ForceRebuild() {
  Node& n = node();
  Rect parentRect =
      n.parent() ? n.parent()->rect.rect : Rect{0, 0, engine().CanvasSize().x, engine().CanvasSize().y};
  Affine parentToWorld = n.parent() ? n.parent()->rect.localToWorld : Affine{};
  // Twice: children sized by this pass are placed with their final sizes by the second.
  n.Layout(parentRect, parentToWorld, engine().WorldToPixels());
  n.Layout(parentRect, parentToWorld, engine().WorldToPixels());
}

void ScrollRect::DeclareProperties(Props<ScrollRect>& p) {
  p.Base<Component>();
  p.Add("elasticity", &ScrollRect::elasticity, Range{0, 10});
  p.Add("decelerationRate", &ScrollRect::decelerationRate, Range{0, 1});
  p.Add("wheelSensitivity", &ScrollRect::wheelSensitivity);
  p.Add("content", &ScrollRect::content);
}

float ScrollRect::Offset() const {
  return content ? content->rect.anchoredPosition.y : 0;
}

// The part of the content that does not fit in the view: 900 in a view of 600 can scroll by 300.
// Shorter content gives 0 and stays at the top.
float ScrollRect::MaxOffset() const {
  if (!content) return 0;
  return std::max(0.0f, content->rect.Size().y - node().rect.Size().y);
}

// Stops any motion still running and records where pointer and content were. OnDrag measures from
// this start, in the node's own space, so errors do not add up and the scale of the canvas does
// not matter.
void ScrollRect::OnBeginDrag(PointerEvent& e) {
  dragging_ = true;
  velocity = 0;
  dragStartOffset_ = Offset();
  lastDragOffset_ = Offset();
  Affine inv;
  node().rect.localToWorld.Invert(inv);
  dragStartPointer_ = inv.Apply(e.position).y;
}

void ScrollRect::OnDrag(PointerEvent& e) {
  if (!content || !dragging_) return;
  Affine inv;
  node().rect.localToWorld.Invert(inv);
  float moved = inv.Apply(e.position).y - dragStartPointer_;
  float offset = dragStartOffset_ + moved;
  // Past either end the content follows the pointer only partly (rubber band).
  float over = offset < 0 ? offset : offset > MaxOffset() ? offset - MaxOffset() : 0;
  if (over != 0) {
    float view = std::max(1.0f, node().rect.Size().y);
    // The further past the end, the less it gives, and it stays below the height of the view. In a
    // view of 600, pulling 100 too far shows about 50.
    float damped = (1 - 1 / (std::fabs(over) * 0.55f / view + 1)) * view * (over < 0 ? -1 : 1);
    offset = offset - over + damped;
  }
  // At least a millisecond, so that a frame without elapsed time does not divide by zero.
  float dt = static_cast<float>(std::max(engine().unscaledDeltaTime(), 1e-3));
  // Averages the new speed with the previous value, so one uneven frame does not decide the throw:
  // 200 before and 400 now gives 300.
  velocity = velocity * 0.5f + (offset - lastDragOffset_) / dt * 0.5f;
  lastDragOffset_ = offset;
  content->rect.anchoredPosition.y = offset;
}

void ScrollRect::OnEndDrag(PointerEvent&) {
  // The velocity is left as it is; Update carries the content on with it from the next frame.
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEvent& e) {
  if (!content) return;
  velocity = 0;
  // The wheel stops dead at both ends, without the rubber band of a drag, and cancels a throw in
  // progress.
  content->rect.anchoredPosition.y = std::clamp(Offset() - e.wheel * wheelSensitivity, 0.0f, MaxOffset());
}

void ScrollRect::Update() {
  if (!content || dragging_) return;
  // Unscaled time keeps lists moving while game time is slowed or stopped.
  float dt = static_cast<float>(engine().unscaledDeltaTime());
  if (dt <= 0) return;
  float offset = Offset();
  float max = MaxOffset();
  if (offset < 0 || offset > max) {
    // Spring back to the nearest end in about `elasticity` seconds.
    float target = offset < 0 ? 0 : max;
    // Covers a share of the remaining distance each frame: elasticity 0.1 at a 0.016 second step
    // closes 16 percent. The cap at 1 prevents overshooting after a long frame, and the lower
    // limit avoids dividing by zero.
    float k = std::min(1.0f, dt / std::max(elasticity, 1e-3f));
    offset += (target - offset) * k;
    // The approach would never quite arrive, so the last half unit is skipped.
    if (std::fabs(target - offset) < 0.5f) offset = target;
    velocity = 0;
  } else if (velocity != 0) {
    offset += velocity * dt;
    // The rate is the share of speed left after one second, whatever the frame rate: at 0.135, a
    // speed of 1000 falls to 135 in a second.
    velocity *= std::pow(decelerationRate, dt);
    if (std::fabs(velocity) < 1) velocity = 0;
  }
  content->rect.anchoredPosition.y = offset;
}

void TriggerAnimator::DeclareProperties(Props<TriggerAnimator>& p) {
  p.Base<Component>();
  p.Computed<std::vector<ClipSettings>>(
      "clips",
      [](const TriggerAnimator& a) {
        std::vector<ClipSettings> out;
        for (const auto& [name, clip] : a.clips)
          out.push_back({name, Flat(clip.scale), Flat(clip.alpha), Flat(clip.x), Flat(clip.y)});
        return out;
      },
      [](TriggerAnimator& a, std::vector<ClipSettings> list) {
        a.clips.clear();
        for (const auto& c : list) {
          Clip clip{0, Keys(c.scale), Keys(c.alpha), Keys(c.x), Keys(c.y)};
          for (const auto* keys : {&clip.scale, &clip.alpha, &clip.x, &clip.y}) {
            // A clip lasts as long as its longest track. Taking the last key as the end relies on
            // keys written in ascending time.
            if (!keys->empty()) clip.duration = std::max(clip.duration, keys->back().time);
          }
          a.clips[c.name] = std::move(clip);
        }
      });
}

void TriggerAnimator::ClipSettings::DeclareProperties(Props<ClipSettings>& p) {
  p.Add("name", &ClipSettings::name);
  for (auto [key, member] :
       {std::pair{"scale", &ClipSettings::scale}, std::pair{"alpha", &ClipSettings::alpha},
        std::pair{"x", &ClipSettings::x}, std::pair{"y", &ClipSettings::y}}) {
    p.Add(key, member);
  }
  p.Check([](const ClipSettings& c) -> std::string {
    for (const auto* keys : {&c.scale, &c.alpha, &c.x, &c.y}) {
      if (keys->size() % 2 != 0) return "keys must list time, value pairs";
    }
    return "";
  });
}

void TriggerAnimator::SetTrigger(const std::string& name) {
  auto it = clips.find(name);
  if (it == clips.end()) return;
  // Taken only when nothing is playing. A trigger in the middle of a clip would otherwise adopt
  // the animated position as the base and shift the node.
  if (!playing_) basePosition_ = node().rect.anchoredPosition;
  // Points into the map, whose entries stay in place when others are added; it is valid for as
  // long as this entry exists.
  playing_ = &it->second;
  time_ = 0;
  // Shows the first values at once instead of leaving the old pose until the next Update.
  Apply(0);
}

// Needs a playing clip. Scale keys replace the scale, while x and y are offsets from the base
// position, so a track without keys leaves the node at its base. Alpha needs a CanvasGroup on the
// same node and is skipped without one.
void TriggerAnimator::Apply(float t) {
  const Clip& c = *playing_;
  float s = Sample(c.scale, t, node().rect.localScale.x);
  node().rect.localScale = {s, s, 1};
  if (!c.alpha.empty()) {
    if (auto* g = node().GetComponent<CanvasGroup>()) g->alpha = Sample(c.alpha, t, g->alpha);
  }
  node().rect.anchoredPosition = {basePosition_.x + Sample(c.x, t, 0), basePosition_.y + Sample(c.y, t, 0)};
}

void TriggerAnimator::Update() {
  if (!playing_) return;
  time_ += static_cast<float>(engine().deltaTime());
  // Held at the duration, so a long frame still lands exactly on the final values. They stay in
  // place once the clip is released below.
  Apply(std::min(time_, playing_->duration));
  if (time_ >= playing_->duration) playing_ = nullptr;
}

}  // namespace strilka
