/*
 * Keeps the node tree, runs the life cycle of its components and works out layout. A change of
 * switch or parent compares `ActiveInHierarchy` before and after, and wakes or disables the
 * subtree only when the answer differs; while the engine is building, this is left out. The flags
 * on each component keep Awake and Start to one call and pair OnEnable with OnDisable. Parents own
 * their children, and walks go parent first, except for destruction.
 */
#include "platform/core/node.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/properties.h"

namespace strilka {

// Reverses the size formula of Node::Layout: with anchors 0 to 1 in a parent 400 wide, a wanted
// width of 300 is stored as 300 - 400 = -100.
void RectTransform::SetSize(Vec2 size, Vec2 parentSize) {
  sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * parentSize.x,
               size.y - (anchorMax.y - anchorMin.y) * parentSize.y};
}

Engine& Component::engine() const {
  return node_->engine();
}

bool Component::ActiveAndEnabled() const {
  return enabled_ && node_ && node_->ActiveInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // On an inactive node, or before Awake, only the flag changes; RunEnable or Attach reads it
  // later.
  if (!node_ || !node_->ActiveInHierarchy() || !awoken_) return;
  if (on && !enabledCalled_) {
    enabledCalled_ = true;
    OnEnable();
  } else if (!on && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

void Component::DeclareProperties(Props<Component>& p) {
  // Gives access to the field itself, so a write through this property calls neither OnEnable nor
  // OnDisable.
  p.Add("enabled", [](Component& c) -> bool& { return c.enabled_; });
}

bool Component::SettingGiven(std::string_view name) const {
  return std::find(given_.begin(), given_.end(), name) != given_.end();
}

void Component::StartRoutine(Routine routine) {
  engine().StartRoutine(*this, std::move(routine));
}
void Component::StopAllRoutines() {
  engine().StopRoutines(*this);
}

Node::Node(Engine& engine, std::string name_)
    : name(std::move(name_)), engine_(&engine), token_(std::make_shared<Node*>(this)) {}

Node::~Node() {
  // The token goes first, so a WeakNode already reads null while children and components are torn
  // down. The engine must still be alive here.
  token_.reset();
  engine_->StopRoutines(*this);
  children_.clear();
  components_.clear();
}

// Nodes marked for destruction are passed over, so a replacement with the same name is found
// within the same frame.
Node* Node::Child(std::string_view childName) const {
  for (const auto& c : children_) {
    if (c->name == childName && !c->destroyed_) return c.get();
  }
  return nullptr;
}

// Takes one name per turn: "Panel/Button" looks up "Panel", then "Button" below it. An empty path
// gives this node, a failed step null.
Node* Node::Find(std::string_view path) {
  Node* n = this;
  while (n && !path.empty()) {
    size_t slash = path.find('/');
    n = n->Child(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return n;
}

std::string Node::Path() const {
  std::string p = name;
  // Stops before the topmost node, so the name of the scene's holder is not part of the path.
  for (const Node* n = parent_; n && n->parent_; n = n->parent_)
    p = n->name + "/" + p;
  return p;
}

Node& Node::AddChild(std::string childName) {
  return AddChild(std::make_unique<Node>(*engine_, std::move(childName)));
}

Node& Node::AddChild(std::unique_ptr<Node> child) {
  // A child without a parent counts as active by its own switch, so putting it under an active
  // parent runs nothing, and under an inactive one disables it.
  bool wasActive = child->ActiveInHierarchy();
  child->parent_ = this;
  Node& ref = *child;
  children_.push_back(std::move(child));
  if (!engine_->building()) ref.PropagateActive(wasActive);
  return ref;
}

// Hands ownership to the caller and runs no callbacks; a node without a parent gives null.
std::unique_ptr<Node> Node::Detach() {
  if (!parent_) return nullptr;
  auto& siblings = parent_->children_;
  auto it = std::ranges::find_if(siblings, [this](const auto& c) { return c.get() == this; });
  std::unique_ptr<Node> self = std::move(*it);
  siblings.erase(it);
  parent_ = nullptr;
  return self;
}

void Node::SetParent(Node& newParent) {
  if (&newParent == parent_) return;
  // Must be read before Detach, which cuts the chain of parents that the answer depends on.
  bool wasActive = ActiveInHierarchy();
  std::unique_ptr<Node> self = Detach();
  if (!self) return;
  self->parent_ = &newParent;
  newParent.children_.push_back(std::move(self));
  engine_->NoteMoved(*this);
  if (!engine_->building()) PropagateActive(wasActive);
}

int Node::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i].get() == this) return static_cast<int>(i);
  }
  return 0;
}

// `index` is the final position, counted after the node is taken out: in A B C D, moving A to 2
// gives B C A D.
void Node::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  int from = SiblingIndex();
  index = std::clamp(index, 0, static_cast<int>(s.size()) - 1);
  if (from == index) return;
  std::unique_ptr<Node> self = std::move(s[static_cast<size_t>(from)]);
  s.erase(s.begin() + from);
  s.insert(s.begin() + index, std::move(self));
}

bool Node::ActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->active_ || n->destroyed_) return false;
  }
  return true;
}

void Node::SetActive(bool on) {
  if (active_ == on) return;
  bool wasActive = ActiveInHierarchy();
  active_ = on;
  if (!engine_->building()) PropagateActive(wasActive);
}

void Node::PropagateActive(bool wasActive) {
  bool now = ActiveInHierarchy();
  if (now == wasActive) return;
  if (now) {
    engine_->WakeAndEnable(*this);
  } else {
    RunEnable(false, true);
  }
}

void Node::Attach(std::unique_ptr<Component> c) {
  c->node_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  // On an active node Awake and OnEnable run at once, while Start waits for RunStart.
  // `enabledCalled_` is checked after Awake because Awake may itself have toggled the component.
  if (!engine_->building() && ActiveInHierarchy()) {
    ref.awoken_ = true;
    ref.Awake();
    if (ref.enabled_ && !ref.enabledCalled_) {
      ref.enabledCalled_ = true;
      ref.OnEnable();
    }
  }
}

void Node::RunAwake() {
  if (!active_) return;
  // Index loops: a component may add components or children while it wakes.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (!c.awoken_) {
      c.awoken_ = true;
      c.Awake();
    }
  }
  awoken_ = true;
  // A component may switch its own object off while it wakes (the pool holder): its children then
  // wake when it is switched on again.
  if (!active_) return;
  // A component may move a child away while it wakes (objects that survive scene loads): walk a copy.
  for (Node* child : ChildSnapshot()) {
    if (child->parent_ == this) child->RunAwake();
  }
}

void Node::RunEnable(bool on, bool root) {
  // A child with its own switch off is left out with its whole subtree, as a change further up
  // does not alter its state.
  if (!active_ && !root) return;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (on && c.enabled_ && c.awoken_ && !c.enabledCalled_) {
      c.enabledCalled_ = true;
      c.OnEnable();
    } else if (!on && c.enabledCalled_) {
      c.enabledCalled_ = false;
      c.OnDisable();
    }
  }
  if (!on) engine_->StopRoutines(*this);
  for (Node* child : ChildSnapshot()) {
    if (child->parent_ == this) child->RunEnable(on);
  }
}

std::vector<Node*> Node::ChildSnapshot() const {
  std::vector<Node*> out;
  out.reserve(children_.size());
  for (const auto& c : children_)
    out.push_back(c.get());
  return out;
}

void Node::RunStart() {
  if (!active_ || destroyed_) return;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    // RunTick asks for `started_`, so a component gets no Update or FixedUpdate before its Start.
    if (c.enabled_ && c.awoken_ && !c.started_) {
      c.started_ = true;
      c.Start();
    }
  }
  for (size_t i = 0; i < children_.size(); ++i)
    children_[i]->RunStart();
}

void Node::RunTick(void (Component::*tick)()) {
  if (!active_ || destroyed_) return;
  // Counting by index lets a tick add components or children without breaking the walk.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.enabled_ && c.started_) (c.*tick)();
  }
  for (size_t i = 0; i < children_.size(); ++i)
    children_[i]->RunTick(tick);
}

void Node::RunUpdate() {
  RunTick(&Component::Update);
}

void Node::RunFixedUpdate() {
  RunTick(&Component::FixedUpdate);
}

void Node::MarkDestroyed() {
  if (destroyed_) return;
  // Disabling comes before the mark, since ActiveInHierarchy is false once `destroyed_` is set.
  // The node itself stays allocated.
  if (ActiveInHierarchy()) RunEnable(false, true);
  destroyed_ = true;
}

// Children go first, so a parent's OnDestroy runs after those below it; components that never woke
// get no call.
void Node::RunDestroy() {
  for (auto& child : children_)
    child->RunDestroy();
  for (auto& c : components_) {
    if (c->awoken_) c->OnDestroy();
  }
  engine_->StopRoutines(*this);
}

void Node::Layout(const Rect& parentRect, const Affine& parentToWorld, const Affine& worldToPixels) {
  RectTransform& r = rect;
  Vec2 parentSize{parentRect.width, parentRect.height};
  // Runs before the size is computed because BeforeLayout may change this node's anchors or
  // `sizeDelta`.
  if (active_) {
    for (const auto& c : components_) {
      if (c->enabled_) c->BeforeLayout(parentSize);
    }
  }
  Vec2 size{(r.anchorMax.x - r.anchorMin.x) * parentSize.x + r.sizeDelta.x,
            (r.anchorMax.y - r.anchorMin.y) * parentSize.y + r.sizeDelta.y};
  Vec2 anchorRef{r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x,
                 r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y};
  // Example across: a parent with x -200 and width 400, anchors 0 to 1, pivot 0.5 and `sizeDelta`
  // -20 gives size 380, pivot at -200 + 0.5 * 400 = 0 and a local rectangle from -190 to 190.
  Vec2 pivotPos{parentRect.x + anchorRef.x * parentSize.x + r.anchoredPosition.x,
                parentRect.y + anchorRef.y * parentSize.y + r.anchoredPosition.y};
  Affine local = Affine::Translate(pivotPos) * Affine::Rotate(r.rotationZ) *
                 Affine::Scale({r.localScale.x, r.localScale.y});
  r.rect = Rect{-r.pivot.x * size.x, -r.pivot.y * size.y, size.x, size.y};
  r.localToWorld = parentToWorld * local;
  r.localToPixels = worldToPixels * r.localToWorld;
  // An inactive node still gets its own rectangle, but its children keep the results of an earlier
  // pass.
  if (!active_) return;
  for (size_t i = 0; i < components_.size(); ++i) {
    if (components_[i]->enabled_) components_[i]->LayoutChildren();
  }
  for (auto& child : children_)
    child->Layout(r.rect, r.localToWorld, worldToPixels);
}

}  // namespace strilka
