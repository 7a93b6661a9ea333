/*
 * Builds the studio's widgets in code from a few node helpers that stack on each other. Box places
 * a node by its top left corner and Fill stretches one over its parent; panels, labels, buttons,
 * fields, board cells and scrolling lists are made from these two. The nodes belong to the parent
 * they are added to, and callers get references to them.
 */
#include "studio/studio_ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace strilka::studio {

Node& Box(Node& parent, const std::string& name, Vec2 at, Vec2 size) {
  Node& n = parent.AddChild(name);
  n.rect.anchorMin = n.rect.anchorMax = {0, 1};
  n.rect.pivot = {0, 1};
  // Callers count y downwards from the parent's top, while the rect counts upwards, hence the
  // sign: {120, 260} becomes {120, -260}.
  n.rect.anchoredPosition = {at.x, -at.y};
  n.rect.sizeDelta = size;
  return n;
}

Node& Fill(Node& parent, const std::string& name) {
  Node& n = parent.AddChild(name);
  n.rect.anchorMin = {0, 0};
  n.rect.anchorMax = {1, 1};
  n.rect.sizeDelta = {0, 0};
  return n;
}

Node& Panel(Node& parent, const std::string& name, Vec2 at, Vec2 size, Rgba color, bool raycast) {
  Node& n = Box(parent, name, at, size);
  Image& image = n.AddComponent<Image>();
  image.color = color;
  image.raycastTarget = raycast;
  return n;
}

Text& Label(Node& parent, const std::string& name, Vec2 at, Vec2 size, const std::string& text,
            float fontSize, Rgba color) {
  Node& n = Box(parent, name, at, size);
  Text& t = n.AddComponent<Text>();
  t.fontSize = fontSize;
  t.color = color;
  t.alignment = TextAlign::Left;
  t.wrap = false;
  t.SetText(text);
  return t;
}

Node& ButtonNode(Node& parent, const std::string& name, Vec2 at, Vec2 size, const std::string& text,
                 std::function<void()> onClick, float fontSize) {
  Node& n = Panel(parent, name, at, size, {0.27f, 0.36f, 0.55f, 1}, true);
  auto& b = n.AddComponent<strilka::Button>();
  b.target = n.GetComponent<Image>();
  b.onClick.Add(std::move(onClick));
  // Callers look this child up as "Label" to restyle the text, so the name matters.
  Node& label = Fill(n, "Label");
  Text& t = label.AddComponent<Text>();
  t.fontSize = fontSize;
  t.wrap = false;
  t.SetText(text);
  return n;
}

InputField& Field(Node& parent, const std::string& name, Vec2 at, Vec2 size, const std::string& placeholder,
                  float fontSize) {
  Node& n = Panel(parent, name, at, size, {0.1f, 0.12f, 0.16f, 1}, true);
  // The typed text and the placeholder share the same place and style, differing in name and
  // colour. Rich text is off so that typed markup is shown as it is.
  auto line = [&n, fontSize](const char* part, Rgba color) -> Text& {
    Node& holder = Fill(n, part);
    holder.rect.sizeDelta = {-16, 0};
    Text& t = holder.AddComponent<Text>();
    t.fontSize = fontSize;
    t.alignment = TextAlign::Left;
    t.wrap = false;
    t.richText = false;
    t.color = color;
    return t;
  };
  Text& t = line("Text", {1, 1, 1, 1});
  Text& p = line("Placeholder", {0.5f, 0.53f, 0.6f, 1});
  p.SetText(placeholder);
  n.AddComponent<RectMask>();  // a long text stays inside its field
  InputField& f = n.AddComponent<InputField>();
  f.textComponent = &t;
  f.placeholder = &p;
  f.characterLimit = 400;
  return f;
}

void Clear(Node& node) {
  for (const auto& child : node.children()) {
    // A destroyed child can still be in the list, so clearing twice passes over it instead of
    // renaming it again.
    if (child->destroyed()) continue;
    // Gone from paths at once: a row made again this frame takes its name.
    child->name += "~";
    child->SetActive(false);
    child->engine().Destroy(*child);
  }
}

// Cells sit side plus spacing apart: with side 40 and spacing 4, cell 2,1 is named C2_1, lies at
// {88, 44} and has a letter of size 24. The text comes back through letter, still empty.
Node& BoardCell(Node& parent, Vec2i id, float side, float spacing, Rgba color, Text*& letter) {
  const float step = side + spacing;
  Node& c =
      Panel(parent, "C" + std::to_string(id.x) + "_" + std::to_string(id.y),
            {static_cast<float>(id.x) * step, static_cast<float>(id.y) * step}, {side, side}, color, true);
  letter = &Fill(c, "Letter").AddComponent<Text>();
  letter->fontSize = std::round(side * 0.6f);
  letter->bold = true;
  letter->color = {0.1f, 0.12f, 0.16f, 1};
  letter->wrap = false;
  return c;
}

// Returns the inner Rows node, not the view: add rows to it, then call SetRowsHeight, as it starts
// with no height. The view's image is fully transparent but still takes the pointer.
Node& ScrollList(Node& parent, const std::string& name, Vec2 at, Vec2 size) {
  Node& view = Panel(parent, name, at, size, {0, 0, 0, 0}, true);
  view.AddComponent<RectMask>();
  Node& rows = Box(view, "Rows", {0, 0}, {size.x, 0});
  view.AddComponent<ScrollRect>().content = &rows;
  return rows;
}

// The height is set before MaxOffset is asked, so the limit fits the new list. Rows whose parent
// has no ScrollRect just get the height.
void SetRowsHeight(Node& rows, float height) {
  rows.rect.sizeDelta.y = height;
  // A shorter list than before keeps its end in view.
  if (ScrollRect* scroll = rows.parent() ? rows.parent()->GetComponent<ScrollRect>() : nullptr)
    rows.rect.anchoredPosition.y = std::clamp(rows.rect.anchoredPosition.y, 0.0f, scroll->MaxOffset());
}

// Measured from the rectangle's corner, so the pivot does not matter. The result is as fresh as
// the last layout.
Vec2 CentrePixels(const Node& node) {
  const Rect& r = node.rect.rect;
  return node.rect.localToPixels.Apply({r.x + r.width / 2, r.y + r.height / 2});
}

}  // namespace strilka::studio
