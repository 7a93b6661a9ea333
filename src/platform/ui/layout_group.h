#pragma once

// Row, column and grid layouts of a node's children.

#include "platform/core/node.h"
#include "platform/ui/text_align.h"

namespace strilka {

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
  // Row or column: the children share the length along the axis equally (a keyboard's keys).
  bool expandChildren = false;
  // Along the group's axis, the node grows to hold its children (a list's content).
  bool fitContent = false;
  TextAlign childAlignment = TextAlign::TopLeft;

  static void DeclareProperties(Props<LayoutGroup>& p);
  void LayoutChildren() override;
  // Lays out this node's subtree now, as the next frame would.
  void ForceRebuild();
};

}  // namespace strilka
