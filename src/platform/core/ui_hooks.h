#pragma once

// How components shape the drawing and pointer input of their subtree, and the UI scale rule.

#include <string>

#include "platform/base/geometry.h"

namespace strilka {

class Engine;
class Node;
class Painter;

// How a component shapes the drawing and the pointer input of its node's subtree (groups, masks,
// drawing and input switches). The frame loop asks every component that has one.
class SubtreeFilter {
 public:
  virtual ~SubtreeFilter() = default;
  virtual bool DrawsSubtree() const { return true; }
  virtual float GroupAlpha() const { return 1; }
  virtual bool RaycastsAllowed() const { return true; }
  // Whether a pointer at this layout-space point may hit anything below (masks).
  virtual bool RaycastAllowedAt(Vec2) const { return true; }
};

// A component that shows a text a person reads (a label): scripts find controls by what they say.
class LabelSource {
 public:
  virtual ~LabelSource() = default;
  // The text as read, without markup.
  virtual std::string LabelText() const = 0;
};

// The UI scale rule: layout units per window pixel follow from the window size.
class CanvasScaleRule {
 public:
  virtual ~CanvasScaleRule() = default;
  virtual float ScaleFor(Vec2 windowPixels) const = 0;
};

struct DrawContext {
  Engine& engine;
  Painter& painter;
  float alpha = 1;  // product of the group alphas above
};

}  // namespace strilka
