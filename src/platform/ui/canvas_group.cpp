/*
 * Decides whether a node accepts interaction by walking from it to the root, where one enabled
 * group with interactable off is enough to refuse.
 */
#include "platform/ui/canvas_group.h"

namespace strilka {

bool GroupsAllowInteraction(const Node& node) {
  for (const Node* n = &node; n; n = n->parent()) {
    if (auto* g = n->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
  }
  return true;
}

void CanvasGroup::DeclareProperties(Props<CanvasGroup>& p) {
  p.Base<Component>();
  p.Add("alpha", &CanvasGroup::alpha, Range{0, 1});
  p.Add("interactable", &CanvasGroup::interactable);
  p.Add("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

}  // namespace strilka
