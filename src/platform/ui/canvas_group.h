#pragma once

// Group alpha, interaction and pointer blocking for a subtree.

#include "platform/core/node.h"
#include "platform/core/ui_hooks.h"

namespace strilka {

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

}  // namespace strilka
