/*
 * Tab switching: a click on a tab's button reaches SelectTab, which slides the old panel out with
 * a tween and puts the new one in place at once. Init has to run first, as it wires the buttons
 * and records each panel's resting rectangle. The tween id kept by a tab lets Show stop a slide
 * that Hide began. The layout helpers at the end stand apart from the tabs.
 */
#include "anim/tabs.h"

#include <algorithm>

#include "anim/anim_manager.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace strilka {

void ToggleWithPanel::DeclareProperties(Props<ToggleWithPanel>& p) {
  p.Base<Component>();
  p.Add("button", &ToggleWithPanel::button);
  p.Add("image", &ToggleWithPanel::image);
  p.Add("title", &ToggleWithPanel::title);
  p.Add("panel", &ToggleWithPanel::panel);
  p.Add("buttonSprites", &ToggleWithPanel::buttonSprites);
  p.Add("titleColors", &ToggleWithPanel::titleColors);
}

void ToggleWithPanel::Init(int id, bool select, std::function<void(int)> onClick) {
  id_ = id;
  selected_ = select;
  if (button) {
    // A second Init would otherwise leave the old listener in place, and one click would be
    // reported twice.
    button->onClick.RemoveAll();
    button->onClick.Add([this, onClick = std::move(onClick)] {
      if (onClick) onClick(id_);
    });
  }
  Refresh();
  if (panel) panel->SetActive(selected_);
  InitMoveAnimUIData();
}

void ToggleWithPanel::Refresh() {
  const size_t look = selected_ ? 0 : 1;
  if (image && look < buttonSprites.size()) image->sprite = buttonSprites[look];
  if (title && look < titleColors.size()) title->color = titleColors[look];
}

// The panel must stand in its resting place here, because Show restores this copy and slides are
// measured from it.
void ToggleWithPanel::InitMoveAnimUIData() {
  if (!panel) return;
  data_ = MoveAnimUIData(*panel);
  rest_ = panel->rect;
}

void ToggleWithPanel::Show(bool) {
  selected_ = true;
  Refresh();
  if (!panel) return;
  // Back where it belongs, whatever a slide-out left.
  if (AnimManager* m = AnimManager::Instance(); m && animId_ >= 0) m->UnregisterAnim(animId_);
  // A slide still registered would move the panel again and switch it off when done, so it is
  // dropped before this.
  panel->rect = rest_;
  panel->SetActive(true);
}

void ToggleWithPanel::Hide(bool right) {
  selected_ = false;
  Refresh();
  MoveAnimUIOptions options{right ? MoveAnimUIType::HideRight : MoveAnimUIType::HideLeft,
                            EasingFunction::QuadOut};
  Node* p = panel;
  PlayMoveAnimUI(options, [p] {
    if (p) p->SetActive(false);
  });
}

void ToggleWithPanel::PlayMoveAnimUI(const MoveAnimUIOptions& options, std::function<void()> onFinish) {
  AnimManager* m = AnimManager::Instance();
  if (!m || !panel) {
    // Nothing can slide, but the callback still runs, so Hide switches the panel off even without
    // a manager.
    if (onFinish) onFinish();
    return;
  }
  auto tween = std::make_shared<MoveAnimUI>();
  tween->data = data_;
  tween->options = options;
  tween->baseOptions = BaseAnimUIOptions{BaseAnimUI::TIME_250, 0, std::move(onFinish)};
  if (animId_ < 0) animId_ = AnimManager::NextId();
  m->RegisterAnim(animId_, tween);
}

void ToggleWithPanelGroup::DeclareProperties(Props<ToggleWithPanelGroup>& p) {
  p.Base<Component>();
  p.Add("tabs", &ToggleWithPanelGroup::tabs);
}

void ToggleWithPanelGroup::Init(int index) {
  if (tabs.empty()) return;
  // An index past the end picks the last tab: 7 with three tabs gives 2.
  lastId = std::min(index, static_cast<int>(tabs.size()) - 1);
  for (size_t i = 0; i < tabs.size(); ++i) {
    const int id = static_cast<int>(i);
    tabs[i]->Init(id, id == lastId, [this](int tab) { SelectTab(tab); });
  }
}

// Going from tab 2 to tab 0 sends the old panel out to the right, from 0 to 2 to the left. lastId
// changes last because both calls compare with the old value.
void ToggleWithPanelGroup::SelectTab(int id) {
  if (id == lastId || id < 0 || static_cast<size_t>(id) >= tabs.size()) return;
  tabs[static_cast<size_t>(lastId)]->Hide(id < lastId);
  tabs[static_cast<size_t>(id)]->Show(id < lastId);
  lastId = id;
}

void TransformHelper::DestroyAllChildren(Node& node) {
  for (const auto& child : node.children())
    node.engine().Destroy(*child);
}

// A side is the anchor span times the parent's side, plus sizeDelta; this solves for sizeDelta. In
// a parent 540 wide with anchors 0 and 1, a width of 500 gives -40; with equal anchors it gives
// 500.
void TransformHelper::SetSize(Node& node, Vec2 size) {
  Vec2 parent = node.parent() ? node.parent()->rect.Size() : Vec2{};
  node.rect.sizeDelta.x = size.x - (node.rect.anchorMax.x - node.rect.anchorMin.x) * parent.x;
  node.rect.sizeDelta.y = size.y - (node.rect.anchorMax.y - node.rect.anchorMin.y) * parent.y;
}

void TransformHelper::SetRectTransform(Node& node, const Node& from) {
  node.rect.pivot = from.rect.pivot;
  node.rect.anchorMin = from.rect.anchorMin;
  node.rect.anchorMax = from.rect.anchorMax;
  // The offsets follow from the size and the anchored position, which come last.
  node.rect.sizeDelta = from.rect.sizeDelta;
  node.rect.anchoredPosition = from.rect.anchoredPosition;
}

// For a chain root, A, B, node the result is B, A.
std::vector<Node*> TransformHelper::GetParentRects(const Node& node, uint8_t count) {
  std::vector<Node*> out;
  // A scene's holder is no rectangle of the scene.
  for (Node* n = node.parent(); n && n->parent() && out.size() < count; n = n->parent())
    out.push_back(n);
  return out;
}

}  // namespace strilka
