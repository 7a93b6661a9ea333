/*
 * Computes where a graphic's rectangle falls in pixels, draws textured quads and declares the
 * graphic's properties. The material is held by name for lookup but is read and written as lists
 * of named entries, so two converters translate between the forms.
 */
#include "platform/ui/graphic.h"

#include "platform/core/engine.h"

namespace strilka {

void TexturedRect(DrawContext& ctx, const Node& node, TextureId tex, const Rect& local, const Rgba& color,
                  Rect uv) {
  const Affine& m = node.rect.localToPixels;
  // Layout space has y up: the top left corner is (x, y + height).
  Vec2 corners[4] = {m.Apply({local.x, local.y + local.height}),
                     m.Apply({local.x + local.width, local.y + local.height}),
                     m.Apply({local.x + local.width, local.y}), m.Apply({local.x, local.y})};
  // The context's alpha multiplies the colour's own: 0.5 under 0.5 draws at 0.25.
  Rgba c{color.r, color.g, color.b, color.a * ctx.alpha};
  Rgba colors[4] = {c, c, c, c};
  ctx.painter.Quad(tex, corners, colors, uv);
}

void Graphic::DeclareProperties(Props<Graphic>& p) {
  p.Base<Component>();
  p.Add("color", &Graphic::color);
  p.Add("raycastTarget", &Graphic::raycastTarget);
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
        // Starts from an empty material, so entries absent from the settings are dropped; if a
        // name is repeated, the last one wins.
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
  // Same order as in TexturedRect: top left, top right, bottom right, bottom left. Each corner is
  // transformed separately, so a rotated node gives a rotated quad.
  out[0] = m.Apply({r.x, r.y + r.height});
  out[1] = m.Apply({r.x + r.width, r.y + r.height});
  out[2] = m.Apply({r.x + r.width, r.y});
  out[3] = m.Apply({r.x, r.y});
}

}  // namespace strilka
