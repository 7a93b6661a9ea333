#pragma once

// The UI widgets: components that draw, take pointer input or arrange their children.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/signal.h"
#include "platform/core/fonts.h"
#include "platform/core/node.h"
#include "platform/core/painter.h"
#include "platform/core/pointer.h"
#include "platform/core/ui_hooks.h"
#include "platform/ui/rich_text.h"

namespace strilka {

struct Picture;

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

struct GradientStop {
  float position = 0;  // 0..1 along the axis
  Rgba color{1, 1, 1, 1};
  static void DeclareProperties(Props<GradientStop>& p);
};

// A colour gradient as the styling containers hold it.
struct Gradient {
  std::vector<GradientStop> stops;
  float angle = 90;  // degrees: 0 left → right, 90 bottom → top
  static void DeclareProperties(Props<Gradient>& p);
};

// A sprite, a solid colour, or a colour gradient drawn along an axis.
class Image : public Graphic {
 public:
  std::string sprite;
  std::vector<GradientStop> gradient;  // empty: solid (or sprite) tinted by color
  float gradientAngle = 90;            // degrees: 0 left → right, 90 bottom → top

  static void DeclareProperties(Props<Image>& p);
  void OnSettingsRead() override;
  void Draw(DrawContext& ctx) override;
  void OnDestroy() override;
  Rgba GradientAt(float t) const;
  void SetGradient(const Gradient& g) {
    gradient = g.stops;
    gradientAngle = g.angle;
  }

  // Materials the painter knows: a two-texture cross-fade ("_Tex0", "_Tex1" by "_Dist0") and a blur of
  // what was drawn beneath, with strength "_AlphaLerp" (0..1).
 private:
  bool DrawMaterial(DrawContext& ctx);
  TextureId blurTexture_ = 0;
};

// A raw picture (a crossword's clue picture, a render target).
class RawImage : public Graphic {
 public:
  Rect uvRect{0, 0, 1, 1};
  void SetPicture(const Picture& picture);
  void SetTexture(TextureId texture) { texture_ = texture; }
  TextureId texture() const { return texture_; }
  void Draw(DrawContext& ctx) override;
  void OnDestroy() override;

 private:
  TextureId texture_ = 0;
  bool owned_ = false;
};

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  void SetText(std::string text);
  const std::string& text() const { return text_; }
  float fontSize = 36;  // layout units
  bool bold = false;
  bool richText = true;
  bool wrap = true;
  TextAlign alignment = TextAlign::Center;
  bool autoSize = false;
  float autoSizeMin = 10, autoSizeMax = 72;

  static void DeclareProperties(Props<Text>& p);
  void Draw(DrawContext& ctx) override;

  // After the last layout: the size the text took and the font size used (auto-size).
  Vec2 TextSize() const { return textSize_; }
  float UsedFontSize() const { return usedSize_; }
  int LineCount() const { return lines_; }
  // Lays out now (normally done when drawing).
  void Rebuild();

 private:
  struct Piece {
    Rect rect;  // local layout space
    std::string text;
    std::string sprite;
    int pixels = 0;
  };
  bool Fits(float size, std::vector<Piece>* out, Vec2* used, int* lines);

  std::string text_;
  std::vector<Piece> pieces_;
  // What the last layout was made from: a new layout only when one of these changes.
  struct LayoutInputs {
    std::string text;
    float fontSize, width, height, canvasScale, autoSizeMin, autoSizeMax;
    TextAlign alignment;
    bool bold, autoSize, richText, wrap;
  };
  std::optional<LayoutInputs> laidOut_;
  Vec2 textSize_;
  float usedSize_ = 0;
  int lines_ = 0;
};

// Calls onClick when pressed and released over it; tints its target graphic by state.
class Button : public Component, public PointerHandler {
 public:
  Event onClick;
  bool interactable = true;
  Graphic* target = nullptr;
  Rgba normalColor{1, 1, 1, 1}, highlightedColor{0.96f, 0.96f, 0.96f, 1},
      pressedColor{0.78f, 0.78f, 0.78f, 1}, disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  unsigned PointerEvents() const override {
    return kPointerDown | kPointerUp | kPointerClick | kPointerEnter | kPointerExit;
  }
  void OnPointerDown(PointerEvent&) override;
  void OnPointerUp(PointerEvent&) override;
  void OnPointerClick(PointerEvent&) override;
  void OnPointerEnter(PointerEvent&) override;
  void OnPointerExit(PointerEvent&) override;
  static void DeclareProperties(Props<Button>& p);
  void Awake() override;
  void Update() override;
  // Interactable here and in every group above.
  bool IsInteractable() const;

 private:
  bool pressed_ = false, hovered_ = false;
  Rgba base_{1, 1, 1, 1};
};

// False when a group above (or on) the node switched interaction off.
bool GroupsAllowInteraction(const Node& node);

// Group alpha, interactable and blocks-input for a subtree.
class CanvasGroup : public Component, public SubtreeFilter {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  float GroupAlpha() const override { return enabled() ? alpha : 1; }
  bool RaycastsAllowed() const override { return !enabled() || blocksRaycasts; }
  static void DeclareProperties(Props<CanvasGroup>& p);
};

// The drawing switch: a disabled Canvas hides its subtree without deactivating it.
class Canvas : public Component, public SubtreeFilter {
 public:
  bool DrawsSubtree() const override { return enabled(); }
};

// The input switch: a disabled InputSwitch makes its subtree ignore the pointer.
class InputSwitch : public Component, public SubtreeFilter {
 public:
  bool RaycastsAllowed() const override { return enabled(); }
};

// Clips drawing and pointer input to the node's rectangle.
class RectMask : public Component, public SubtreeFilter {
 public:
  bool RaycastAllowedAt(Vec2 world) const override;
  void Draw(DrawContext& ctx) override;
  void DrawAfterChildren(DrawContext& ctx) override;
};

// UI scale: a reference resolution matched by width (0) or height (1), or in between.
class CanvasScaler : public Component, public CanvasScaleRule {
 public:
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;
  float ScaleFor(Vec2 windowPixels) const override;
  static void DeclareProperties(Props<CanvasScaler>& p);
};

// Arranges the children in a row, a column or a grid.
class LayoutGroup : public Component {
 public:
  enum class Kind { Horizontal, Vertical, Grid };
  Kind kind = Kind::Vertical;
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  float spacing = 0;
  Vec2 gridSpacing;
  Vec2 cellSize{100, 100};
  int columns = 0;  // grid: 0 fits as many as the width allows
  // Grid filled column by column (top to bottom, then the next column), `rows` to a column.
  bool startVertical = false;
  int rows = 0;
  bool controlChildWidth = false, controlChildHeight = false;
  // Along the group's axis, the node grows to hold its children (a list's content).
  bool fitContent = false;
  TextAlign childAlignment = TextAlign::TopLeft;

  static void DeclareProperties(Props<LayoutGroup>& p);
  void LayoutChildren() override;
  // Lays out this node's subtree now, as the next frame would.
  void ForceRebuild();
};

// A vertically scrolled content: drag with inertia, mouse wheel, elastic ends.
class ScrollRect : public Component, public PointerHandler {
 public:
  Node* content = nullptr;
  float elasticity = 0.1f;
  float decelerationRate = 0.135f;
  float wheelSensitivity = 40;
  float velocity = 0;

  unsigned PointerEvents() const override { return kPointerDown | kBeginDrag | kDrag | kEndDrag | kScroll; }
  void OnPointerDown(PointerEvent&) override { velocity = 0; }
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;
  void OnScroll(PointerEvent& e) override;
  static void DeclareProperties(Props<ScrollRect>& p);
  void Update() override;
  // How far the content is scrolled (0 at the top).
  float Offset() const;
  float MaxOffset() const;

 private:
  bool dragging_ = false;
  float dragStartOffset_ = 0, dragStartPointer_ = 0, lastDragOffset_ = 0;
};

// Named clips that animate the node's scale, position and group alpha when triggered ("Play").
class TriggerAnimator : public Component {
 public:
  struct Key {
    float time;
    float value;
  };
  struct Clip {
    float duration = 0;
    std::vector<Key> scale, alpha, x, y;
  };
  std::map<std::string, Clip> clips;
  // A clip as files write it: keys as flat time, value lists.
  struct ClipSettings {
    std::string name = "Play";
    std::vector<float> scale, alpha, x, y;
    static void DeclareProperties(Props<ClipSettings>& p);
  };

  void SetTrigger(const std::string& name);
  bool Playing() const { return playing_ != nullptr; }
  static void DeclareProperties(Props<TriggerAnimator>& p);
  void Update() override;

 private:
  void Apply(float t);
  const Clip* playing_ = nullptr;
  float time_ = 0;
  Vec2 basePosition_;
};

}  // namespace strilka
