#pragma once

// Small builders for the studio's panels: boxes, labels, buttons and fields made of the engine's
// widgets, placed from the top left of their parent in layout units (y down, as an author reads).

#include <functional>
#include <string>

#include "platform/base/types.h"

namespace strilka {
class Node;
class Text;
class InputField;
}  // namespace strilka

namespace strilka::studio {

// A node at (x, y) from the parent's top-left corner, of that size.
Node& Box(Node& parent, const std::string& name, Vec2 at, Vec2 size);
// A node filling its parent.
Node& Fill(Node& parent, const std::string& name);
// A coloured rectangle (a background that takes the pointer when `raycast`).
Node& Panel(Node& parent, const std::string& name, Vec2 at, Vec2 size, Rgba color, bool raycast = false);
Text& Label(Node& parent, const std::string& name, Vec2 at, Vec2 size, const std::string& text,
            float fontSize = 22, Rgba color = {0.92f, 0.93f, 0.95f, 1});
// A button reading `text`; the label is its child "Label".
Node& ButtonNode(Node& parent, const std::string& name, Vec2 at, Vec2 size, const std::string& text,
                 std::function<void()> onClick, float fontSize = 22);
// A one-line field with a placeholder.
InputField& Field(Node& parent, const std::string& name, Vec2 at, Vec2 size, const std::string& placeholder,
                  float fontSize = 22);
// A board cell at (id.x, id.y) of cells `side` units large with `spacing` between, taking the pointer,
// with its letter label in `letter`.
Node& BoardCell(Node& parent, Vec2i id, float side, float spacing, Rgba color, Text*& letter);
// A vertically scrolled list at (x, y): a masked viewport `name` that takes the wheel and drags, and
// its content "Rows" (returned) for the rows; SetRowsHeight tells it how tall they are.
Node& ScrollList(Node& parent, const std::string& name, Vec2 at, Vec2 size);
void SetRowsHeight(Node& rows, float height);
// The window pixels of a node's centre.
Vec2 CentrePixels(const Node& node);
// Removes every child of a node (destroyed at the end of the frame).
void Clear(Node& node);

}  // namespace strilka::studio
