#pragma once

// Scenes and prefabs: JSON files in assets/ describing node trees with their components and settings,
// read with every problem of a file reported at once, and written back.
//
//   {"nodes":[{"name":"Canvas","rect":{"stretch":true},
//              "components":[{"type":"Canvas"},{"type":"Image","color":"#20304080"}],
//              "children":[…]}]}
//
// A prefab file holds one node. References to other nodes are paths relative to the component's own
// node: "" is the node itself, "Panel/Title" a descendant, "../Back" a sibling.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/properties.h"
#include "platform/core/scene_source.h"

namespace strilka {

class Engine;

// Component kinds by the name scene files use, each with its declared settings.
class ComponentRegistry {
 public:
  struct Kind {
    std::string name;
    std::function<std::unique_ptr<Component>()> make;
    Schema schema;
    std::unique_ptr<Component> defaults;  // a fresh one: what "default" means when writing
  };

  template <class T>
  static void Add(const std::string& name) {
    auto kind = std::make_unique<Kind>();
    kind->name = name;
    kind->schema.kind = name;
    // A kind without settings of its own has those of the nearest kind above it that declares some.
    Declare(&T::DeclareProperties, kind->schema);
    kind->make = [] { return std::make_unique<T>(); };
    Store(std::move(kind));
  }
  // A kind made by `factory` with the settings every component has (test doubles).
  static void Register(const std::string& name, std::function<std::unique_ptr<Component>()> factory);

  static const Kind* Find(const std::string& name);
  static const Kind* KindOf(const Component& c);
  static std::vector<std::string> Names();

 private:
  template <class B>
  static void Declare(void (*declare)(Props<B>&), Schema& schema) {
    Props<B> p(schema);
    declare(p);
  }
  static void Store(std::unique_ptr<Kind> kind);
};

// One scene or prefab being built: its problems, and the references resolved once the tree exists.
class SceneBuild {
 public:
  SceneBuild(Engine& engine, std::string file) : engine_(engine), file_(std::move(file)) {}

  Engine& engine() { return engine_; }
  const std::string& file() const { return file_; }
  void Problem(const std::string& where, const std::string& text);
  // Lines that already name their own file (a prefab's problems, seen from a scene).
  void Problems(const std::string& lines);
  void Refer(Node& from, std::string where, std::string what, std::string path, std::string kind,
             std::function<bool(Node*)> assign);
  // Reads a component's settings (all but "type") and lets it derive its state.
  void ReadComponent(Component& c, const ComponentRegistry::Kind& kind, const Json& j,
                     const std::string& where);
  void Resolve();
  std::vector<std::string>* problemList() { return &problems_; }
  // A SceneError with every problem, when there was one.
  void ThrowIfProblems() const;

 private:
  struct Pending {
    Node* from;
    std::string where, what, path, kind;
    std::function<bool(Node*)> assign;
  };
  Engine& engine_;
  std::string file_;
  std::vector<Pending> refs_;
  std::vector<std::string> problems_;
};

// A node by a path relative to `from` ("" itself, names downwards, ".." upwards); null when not there.
Node* FindRelative(Node& from, std::string_view path);

// The scenes of the build and the prefabs, read from the assets folder.
class SceneLibrary : public SceneSource {
 public:
  SceneLibrary(std::string assetsFolder, std::vector<std::string> buildScenes);

  const std::string& assets() const { return assets_; }
  int SceneCount() const { return static_cast<int>(scenes_.size()); }
  std::string SceneName(int buildIndex) const override;
  void BuildScene(Engine& engine, int buildIndex, Node& holder) override;
  Node& Instantiate(Engine& engine, const std::string& prefab, Node& parent) override;
  // Builds any scene or prefab file under `holder` (a prefab becomes one child); throws SceneError.
  // True for a scene file, false for a prefab.
  bool BuildFile(Engine& engine, const std::string& file, Node& holder);

 private:
  std::shared_ptr<const Json> LoadJson(const std::string& file);
  std::string assets_;
  std::vector<std::string> scenes_;
  std::map<std::string, std::shared_ptr<const Json>> cache_;
};

// Builds nodes from a JSON node list (or one node) under `parent`: used by SceneLibrary and by tests.
void BuildNodesFromText(Engine& engine, const std::string& file, std::string_view jsonText, Node& parent);

// The file text of a scene (the children of `holder`) and of a prefab (`root`), in the form the loader
// reads: members in a fixed order, settings equal to their default left out unless the file gave them.
std::string WriteSceneText(const Node& holder);
std::string WritePrefabText(const Node& root);

// One line per component kind and setting, for inspectors and `scene kinds`.
std::vector<std::string> DescribeComponentKinds();

}  // namespace strilka
