#pragma once

// The base of every drawn widget: colour, material, whether it takes the pointer.

#include <map>
#include <string>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/painter.h"
#include "platform/core/pointer.h"
#include "platform/core/ui_hooks.h"

namespace strilka {

// A material: an id with named float and texture parameters (drawn by the backends that know it).
struct Material {
  std::string id;
  std::map<std::string, float> floats;
  std::map<std::string, std::string> textures;
};

// A material as scene files write it: {"id":…, "floats":[{"name","value"}], "textures":[{"name","texture"}]}.
struct MaterialSettings {
  struct Float {
    std::string name;
    float value = 0;
    static void DeclareProperties(Props<Float>& p);
  };
  struct Texture {
    std::string name, texture;
    static void DeclareProperties(Props<Texture>& p);
  };
  std::string id;
  std::vector<Float> floats;
  std::vector<Texture> textures;
  static void DeclareProperties(Props<MaterialSettings>& p);
};

struct Picture;

class Graphic : public Component, public RaycastTarget {
 public:
  Rgba color{1, 1, 1, 1};
  bool raycastTarget = true;
  Material material;

  bool IsRaycastTarget() const override { return raycastTarget; }
  static void DeclareProperties(Props<Graphic>& p);

 protected:
  // The node's rectangle corners in pixels, clockwise from the top left.
  void Corners(Vec2 out[4]) const;
  Rgba Tinted(const Rgba& c, float alpha) const { return {c.r, c.g, c.b, c.a * alpha}; }
};

// A textured quad over `local` (layout space of `node`), tinted and faded by the group alpha.
void TexturedRect(DrawContext& ctx, const Node& node, TextureId tex, const Rect& local, const Rgba& color,
                  Rect uv);

}  // namespace strilka
