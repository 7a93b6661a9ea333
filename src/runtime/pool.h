#pragma once

// Object pools: ready copies of a template (a prefab) wait, hidden, under one holder.

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/signal.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene_file.h"

namespace strilka {

// Implemented by every pooled kind.
class IPoolItem {
 public:
  virtual ~IPoolItem() = default;
  virtual std::string itemType() const = 0;
  // Called on the template: set up the pool of this kind with `count` copies, unless it exists.
  virtual void RegisterItem(int count) = 0;
  // Back to a neutral state before the item returns to the pool.
  virtual void ResetItem() = 0;
};

// The holder: its object stays inactive, so every free copy under it is hidden.
class Pool : public Component {
 public:
  struct Element {
    std::string item;  // prefab name
    int count = 0;
    static void DeclareProperties(Props<Element>& p);
  };
  std::vector<Element> elements;
  Event onDestroy;

  // The holder; when there is none, a new object "Pool" is made for it.
  static Pool& Active(Engine& engine);
  static Pool* Existing() { return instance_; }

  static void DeclareProperties(Props<Pool>& p);
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline Pool* instance_ = nullptr;
  std::vector<Node*> templates_;
};

template <class T>
class PoolOf {
 public:
  static void Setup(Node& templateNode, int count) {
    Engine& engine = templateNode.engine();
    Pool& holder = Pool::Active(engine);
    state().templateNode = templateNode.Weak();
    state().prefab = templateNode.prefab;
    for (int i = 0; i < count; ++i) {
      if (T* copy = MakeCopy(engine, holder.node()))
        state().elements.push_back(Free{copy->node().Weak(), copy});
    }
    state().exists = true;
    state().cleanup = holder.onDestroy.Add([] { Clear(); });
  }

  // The oldest free copy (moved under `parent` when given), a new copy when none is free, or null
  // (logged) when the pool was never set up.
  static T* Get(Node* parent) {
    auto& s = state();
    while (!s.elements.empty()) {
      T* item = Alive(s.elements.front());
      s.elements.pop_front();
      if (!item) continue;  // its object went with a parent it was left under
      if (parent) item->node().SetParent(*parent);
      return item;
    }
    if (s.prefab.empty() || !s.templateNode) {
      engine_log::Error("[PoolOf] <" + KindName() + "> element is Null");
      return nullptr;
    }
    Engine& engine = s.templateNode.get()->engine();
    return MakeCopy(engine, parent ? *parent : Pool::Active(engine).node());
  }

  static void Set(T& item, bool unparent) {
    auto* pooled = dynamic_cast<IPoolItem*>(&item);
    if (!pooled) {
      engine_log::Error("[PoolOf] [Set] : <" + KindName() + "> is not a pool item");
      return;
    }
    pooled->ResetItem();
    if (unparent && Pool::Existing()) item.node().SetParent(Pool::Existing()->node());
    state().elements.push_back(Free{item.node().Weak(), &item});
  }

  // Destroys the oldest free copies until at most `toCount` remain.
  static void Reset(int toCount) {
    auto& s = state();
    while (static_cast<int>(s.elements.size()) > std::max(0, toCount)) {
      T* item = Alive(s.elements.front());
      s.elements.pop_front();
      if (item) item->engine().Destroy(item->node());
    }
  }

  static bool Exists() { return state().exists; }
  static size_t FreeCount() {
    auto& e = state().elements;
    return static_cast<size_t>(std::count_if(e.begin(), e.end(), [](const Free& f) { return Alive(f); }));
  }

 private:
  // A free copy may be left under a parent that is destroyed later: the weak reference tells.
  struct Free {
    WeakNode node;
    T* item = nullptr;
  };
  static T* Alive(const Free& f) {
    Node* n = f.node.get();
    return n && !n->destroyed() ? f.item : nullptr;
  }
  struct State {
    WeakNode templateNode;
    std::string prefab;
    std::deque<Free> elements;
    bool exists = false;
    int cleanup = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
  static void Clear() { state() = State{}; }
  static T* MakeCopy(Engine& engine, Node& parent) {
    if (!engine.sceneLibrary()) return nullptr;
    Node& copy = engine.sceneLibrary()->Instantiate(engine, state().prefab, parent);
    return copy.GetComponent<T>();
  }
  static std::string KindName() {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(T).name();
    std::free(name);
    if (size_t colon = out.rfind("::"); colon != std::string::npos) out = out.substr(colon + 2);
    return out;
  }
};

}  // namespace strilka
