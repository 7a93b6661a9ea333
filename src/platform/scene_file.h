#pragma once

// Scenes and prefabs are JSON files in assets/: node trees with their components and settings.
//
//   {"nodes":[{"name":"Canvas","rect":{"anchorMin":[0,0],"anchorMax":[1,1],"size":[0,0]},
//              "components":[{"type":"Canvas"},{"type":"Image","color":"#20304080"}],
//              "children":[…]}]}
//
// A prefab file holds one node. References to other nodes are paths: in a scene from the scene's top
// level ("Canvas/Panel"), in a prefab from the prefab's root ("" is the root itself).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/node.h"
#include "platform/types.h"

namespace strilka {

class Component;
class Engine;
class Node;
class SceneBuild;

// "<file>: <node path>: <problem>".
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The settings of one component (or a nested object of them), read with defaults; a value of the wrong
// kind is a SceneError naming the file, the node and the key.
class Settings {
 public:
  Settings(const void* json, std::string where) : json_(json), where_(std::move(where)) {}

  bool Has(std::string_view key) const;
  float Float(std::string_view key, float fallback) const;
  int Int(std::string_view key, int fallback) const;
  bool Bool(std::string_view key, bool fallback) const;
  std::optional<bool> OptionalBool(std::string_view key) const;
  std::string String(std::string_view key, std::string_view fallback = {}) const;
  Vec2 GetVec2(std::string_view key, Vec2 fallback) const;
  // "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] in 0..1.
  Rgba Color(std::string_view key, Rgba fallback) const;
  std::vector<std::string> Strings(std::string_view key) const;
  std::vector<float> Floats(std::string_view key) const;
  std::optional<Settings> Object(std::string_view key) const;
  std::vector<Settings> Objects(std::string_view key) const;
  [[noreturn]] void Fail(const std::string& problem) const;
  const std::string& where() const { return where_; }

 private:
  const void* Get(std::string_view key) const;
  const void* json_;
  std::string where_;
};

// One scene or prefab being built: collects node references and resolves them once the tree exists.
class SceneBuild {
 public:
  SceneBuild(Engine& engine, std::string file, Node& base)
      : engine_(engine), file_(std::move(file)), base_(base) {}

  Engine& engine() { return engine_; }
  const std::string& file() const { return file_; }
  // Sets `*slot` to the node at the path in `key`, once the whole tree is built. A missing key leaves it.
  void RefNode(const Settings& s, std::string_view key, Node** slot);
  // The same, for a component of type T on that node.
  template <class T>
  void RefComponent(const Settings& s, std::string_view key, T** slot) {
    std::string path = s.String(key, "\x01");
    if (path == "\x01") return;
    refs_.push_back(Pending{s.where(), std::string(key), path, [slot](Node* n) {
                              if (!n) return false;
                              *slot = n->template GetComponent<T>();
                              return *slot != nullptr;
                            }});
  }
  // Every component of type T on each node listed (paths) in `key`, in order.
  template <class T>
  void RefComponents(const Settings& s, std::string_view key, std::vector<T*>* slots) {
    for (const std::string& path : s.Strings(key)) {
      refs_.push_back(Pending{s.where(), std::string(key), path, [slots](Node* n) {
                                if (!n) return false;
                                size_t before = slots->size();
                                for (const auto& c : n->components()) {
                                  if (auto* t = dynamic_cast<T*>(c.get())) slots->push_back(t);
                                }
                                return slots->size() > before;
                              }});
    }
  }
  void Resolve();
  Node* Lookup(const std::string& path);

 private:
  struct Pending {
    std::string where, key, path;
    std::function<bool(Node*)> assign;
  };
  Engine& engine_;
  std::string file_;
  Node& base_;
  std::vector<Pending> refs_;
};

using ComponentFactory = std::function<std::unique_ptr<Component>()>;

// Component types by the name scene files use.
class ComponentRegistry {
 public:
  static void Register(const std::string& type, ComponentFactory factory);
  static std::unique_ptr<Component> Create(const std::string& type);
};

// The scenes of the build and the prefabs, read from the assets folder.
class SceneLibrary {
 public:
  SceneLibrary(std::string assetsFolder, std::vector<std::string> buildScenes);

  const std::string& assets() const { return assets_; }
  int SceneCount() const { return static_cast<int>(scenes_.size()); }
  std::string SceneName(int buildIndex) const;
  // Builds the nodes of a scene under `holder`; throws SceneError.
  void BuildScene(Engine& engine, int buildIndex, Node& holder);
  // A new copy of a prefab under `parent`; throws SceneError.
  Node& Instantiate(Engine& engine, const std::string& prefab, Node& parent);

 private:
  const void* LoadJson(const std::string& file);
  std::string assets_;
  std::vector<std::string> scenes_;
  std::map<std::string, std::shared_ptr<void>> cache_;
};

// Builds nodes from a JSON node list (or one node) under `parent`: used by SceneLibrary and by tests.
void BuildNodesFromText(Engine& engine, const std::string& file, std::string_view jsonText, Node& parent);

}  // namespace strilka
