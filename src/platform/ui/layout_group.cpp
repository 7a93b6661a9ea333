/*
 * Positions a node's active children by rewriting their anchors, size and anchored position, as a
 * row, a column or a grid. LayoutChildren reads the node's own rectangle, measures the children,
 * optionally resizes the node to fit them, then places each one from the top-left corner. The grid
 * branch returns early and uses only the cell size; rows and columns go on to alignment and
 * sharing. ForceRebuild runs the node's layout at once instead of waiting for a frame.
 */
#include "platform/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace strilka {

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
  p.Add("expandChildren", &LayoutGroup::expandChildren);
  p.Enum("childAlignment", &LayoutGroup::childAlignment, AlignNames());
}

void LayoutGroup::LayoutChildren() {
  Node& self = node();
  std::vector<Node*> kids;
  for (const auto& c : self.children()) {
    // Inactive and destroyed children take no slot, so the others close up.
    if (c->activeSelf() && !c->destroyed()) kids.push_back(c.get());
  }
  // A copy, not a reference: fitContent rewrites the node's rectangle below, while the size
  // difference and sizeOf still need the old measurements.
  const Rect box = self.rect.rect;
  float innerW = box.width - paddingLeft - paddingRight;
  float innerH = box.height - paddingTop - paddingBottom;
  auto place = [](Node& n, float left, float top, float w, float h) {
    // Children hang from the top-left corner of the group; their pivot stays where it is.
    n.rect.anchorMin = n.rect.anchorMax = {0, 1};
    // With both anchors on one point, sizeDelta is the whole size. Layout y runs upwards, hence
    // the minus: left 10, top 20, size 100 by 40 and a centred pivot give the position (60, -40).
    n.rect.sizeDelta = {w, h};
    n.rect.anchoredPosition = {left + n.rect.pivot.x * w, -top - (1 - n.rect.pivot.y) * h};
  };
  if (kind == Kind::Grid) {
    // n cells have n - 1 gaps, so one gap is added to the width before dividing: width 320, cells
    // of 100 and gaps of 10 give 330 / 110 = 3 columns. At least one column is kept however narrow
    // the box, which also keeps the divisions by cols valid.
    int cols = columns > 0
                   ? columns
                   : std::max(1, static_cast<int>((innerW + gridSpacing.x) / (cellSize.x + gridSpacing.x)));
    const int perColumn = std::max(1, rows);
    if (startVertical)
      cols = std::max(1, static_cast<int>((kids.size() + static_cast<size_t>(perColumn) - 1) /
                                          static_cast<size_t>(perColumn)));
    for (size_t i = 0; i < kids.size(); ++i) {
      int cx = static_cast<int>(i) % cols, cy = static_cast<int>(i) / cols;
      // With 3 rows to a column, child 4 lands in column 1, row 1.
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
      // Seven children in 3 columns make (7 + 2) / 3 = 3 rows; with cells of 100, gaps of 10 and
      // no padding that is 320. The max keeps an empty grid from subtracting a gap.
      float h =
          paddingTop + paddingBottom + rowCount * cellSize.y + std::max(0, rowCount - 1) * gridSpacing.y;
      // Adding the difference leaves the part of the height that comes from stretched anchors
      // alone. The rectangle is rewritten too, so the new height can be read right away; its
      // origin is the pivot, so a pivot at the top gives y = -h.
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
    // The anchor span's share of the box plus sizeDelta. Once place has joined the anchors, the
    // span is zero and sizeDelta alone carries the size.
    return Vec2{(r.anchorMax.x - r.anchorMin.x) * box.width + r.sizeDelta.x,
                (r.anchorMax.y - r.anchorMin.y) * box.height + r.sizeDelta.y};
  };
  float total = 0;
  for (Node* k : kids)
    total += vertical ? sizeOf(k).y : sizeOf(k).x;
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
  // The free length is split by the alignment. Under fitContent the node has just been sized to
  // its children while innerH and innerW still describe the old box, so the offset is dropped.
  float along = vertical ? paddingTop + (innerH - total) * AlignY(childAlignment) * (fitContent ? 0 : 1)
                         : paddingLeft + (innerW - total) * AlignX(childAlignment) * (fitContent ? 0 : 1);
  // Three children in a length of 320 with spacing 10 get (320 - 20) / 3 = 100 each.
  const float shared = kids.empty()
                           ? 0
                           : ((vertical ? innerH : innerW) - spacing * static_cast<float>(kids.size() - 1)) /
                                 static_cast<float>(kids.size());
  // The offset above was worked out from the children's own sizes, which sharing replaces, so the
  // start goes back to the padding.
  if (expandChildren && !fitContent) along = vertical ? paddingTop : paddingLeft;
  for (Node* k : kids) {
    Vec2 size = sizeOf(k);
    // Spacing wider than the box would make the share negative; it stops at zero.
    if (expandChildren && !fitContent) (vertical ? size.y : size.x) = std::max(0.0f, shared);
    if (vertical) {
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

// Starts from the parent's rectangle and transform as they stand, or the canvas for a root. The
// parent itself is not laid out here, so its values must already be current.
void LayoutGroup::ForceRebuild() {
  Node& n = node();
  Rect parentRect =
      n.parent() ? n.parent()->rect.rect : Rect{0, 0, engine().CanvasSize().x, engine().CanvasSize().y};
  Affine parentToWorld = n.parent() ? n.parent()->rect.localToWorld : Affine{};
  // Twice: children sized by this pass are placed with their final sizes by the second.
  n.Layout(parentRect, parentToWorld, engine().WorldToPixels());
  n.Layout(parentRect, parentToWorld, engine().WorldToPixels());
}

}  // namespace strilka
