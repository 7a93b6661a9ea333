#include "runtime/pool.h"

namespace strilka {

Pool& Pool::Active(Engine& engine) {
  if (instance_) return *instance_;
  // Awake makes it the holder and switches its object off.
  Node& n = engine.persistentRoot().AddChild("Pool");
  return n.AddComponent<Pool>();
}

void Pool::DeclareProperties(Props<Pool>& p) {
  p.Base<Component>();
  p.Add("elements", &Pool::elements);
}

void Pool::Element::DeclareProperties(Props<Element>& p) {
  p.Add("item", &Element::item);
  p.Add("count", &Element::count, Range{0, 100000});
}

void Pool::Awake() {
  if (instance_ && instance_ != this) {
    engine().Destroy(node());
    return;
  }
  instance_ = this;
  node().SetActive(false);
  // Each template is one copy of its prefab, kept under the hidden holder.
  for (const Element& e : elements) {
    if (!engine().sceneLibrary()) break;
    Node& t = engine().sceneLibrary()->Instantiate(engine(), e.item, node());
    templates_.push_back(&t);
    for (const auto& c : t.components()) {
      if (auto* item = dynamic_cast<IPoolItem*>(c.get())) {
        item->RegisterItem(e.count);
        break;
      }
    }
  }
}

void Pool::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
  onDestroy.Invoke();
}

}  // namespace strilka
