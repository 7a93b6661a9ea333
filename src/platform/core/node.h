#pragma once

// The node tree: every object of a scene is a Node with a layout rectangle and components.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/core/properties.h"
#include "platform/core/routine.h"

namespace strilka {

class Engine;
class Node;
class SceneBuild;
struct DrawContext;

// Layout rectangle, as anchors into the parent's rectangle. Layout space has y growing upwards.
struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};
  Vec3 localScale{1, 1, 1};
  float rotationZ = 0;  // degrees, counter-clockwise

  // Results of the last layout pass.
  Rect rect;             // local rectangle around the pivot (x, y = -pivot · size)
  Affine localToWorld;   // local → canvas layout space
  Affine localToPixels;  // local → window pixels (y down)

  Vec2 Size() const { return {rect.width, rect.height}; }
  // Sets the size by changing sizeDelta, whatever the anchors.
  void SetSize(Vec2 size, Vec2 parentSize);
};

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node& node() const { return *node_; }
  Engine& engine() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool ActiveAndEnabled() const;

  // Life cycle, as the frame loop calls it.
  virtual void Awake() {}
  virtual void Start() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void Update() {}
  // Every fixed step of 0.02 s, before Update.
  virtual void FixedUpdate() {}

  // The settings every component has ("enabled"); each kind adds its own in a function of this name.
  static void DeclareProperties(Props<Component>& p);
  // After the settings of a file were read (references are not resolved yet): derived state.
  virtual void OnSettingsRead() {}
  // Whether the file that made this component gave the setting (the writer keeps those).
  bool SettingGiven(std::string_view name) const;
  const std::vector<std::string>& givenSettings() const { return given_; }
  // Layout: called before this node's rectangle is worked out, with its parent's size (a rectangle
  // that follows the screen's shape).
  virtual void BeforeLayout(Vec2 /*parentSize*/) {}
  // Layout: called top-down after this node's rectangle is known and before its children's.
  virtual void LayoutChildren() {}
  // Drawing: called in draw order for every active node.
  virtual void Draw(DrawContext&) {}
  // Called after the children were drawn (to close a clip region).
  virtual void DrawAfterChildren(DrawContext&) {}
  // Builds ahead what the first Draw would build (text layout, glyph runs, textures, the painter's
  // plates), so that the frame that first shows this only composes. What is drawn into `ctx` here is
  // only handed to the painter to prepare, never shown.
  virtual void Warm(DrawContext&) {}

  void StartRoutine(Routine routine);
  void StopAllRoutines();

 protected:
  Component() = default;

 private:
  friend class Node;
  friend class SceneBuild;
  Node* node_ = nullptr;
  std::vector<std::string> given_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;
};

// A reference to a node that knows when the node is gone (tweens and callbacks hold these).
class WeakNode {
 public:
  WeakNode() = default;
  explicit WeakNode(const std::shared_ptr<Node*>& token) : token_(token) {}
  Node* get() const {
    auto t = token_.lock();
    return t ? *t : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }

 private:
  std::weak_ptr<Node*> token_;
};

class Node {
 public:
  Node(Engine& engine, std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::string name;
  RectTransform rect;
  std::string prefab;  // the prefab this node was made from, if any
  // Where a scene places a prefab: the placing node's own entries (rect, active, components, children),
  // kept as written so that the scene can be written back.
  std::string placement;

  WeakNode Weak() const { return WeakNode(token_); }

  Engine& engine() const { return *engine_; }
  Node* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  Node* Child(std::string_view childName) const;
  // A descendant by a path of names separated by '/'.
  Node* Find(std::string_view path);
  std::string Path() const;

  Node& AddChild(std::string childName);
  Node& AddChild(std::unique_ptr<Node> child);
  // Moves this node under `newParent` (at the end of its children).
  void SetParent(Node& newParent);
  std::unique_ptr<Node> Detach();
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(static_cast<int>(parent_ ? parent_->children_.size() : 0) - 1); }

  bool activeSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool on);

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_) {
      if (T* t = n->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out) {
    if (T* t = GetComponent<T>()) out.push_back(t);
    for (auto& c : children_)
      c->GetComponentsInChildren(out);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Marked for destruction at the end of the frame.
  bool destroyed() const { return destroyed_; }

  // Engine internals.
  void Attach(std::unique_ptr<Component> c);
  void MarkDestroyed();
  void RunAwake();
  // `root`: the node whose own switch changed (it runs even while switched off).
  void RunEnable(bool on, bool root = false);
  void RunStart();
  void RunUpdate();
  void RunFixedUpdate();
  void RunDestroy();
  void Layout(const Rect& parentRect, const Affine& parentToWorld, const Affine& worldToPixels);

 private:
  void RunTick(void (Component::*tick)());
  void PropagateActive(bool wasActive);
  std::vector<Node*> ChildSnapshot() const;

  Engine* engine_;
  std::shared_ptr<Node*> token_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool destroyed_ = false;
  bool awoken_ = false;
};

template <class T>
template <class U>
U* Props<T>::FindOn(Node& n) {
  return n.GetComponent<U>();
}

template <class T>
template <class U>
void Props<T>::AllOn(Node& n, std::vector<U*>& out) {
  for (const auto& c : n.components()) {
    if (auto* u = dynamic_cast<U*>(c.get())) out.push_back(u);
  }
}

}  // namespace strilka
