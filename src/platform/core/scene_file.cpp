/*
 * Turns JSON scene and prefab text into node trees and writes such trees back as JSON. A build
 * runs inside Guarded: Builder walks the JSON, adds nodes and components and collects problems in
 * a SceneBuild, then references are resolved and one SceneError carries everything that went
 * wrong. A node with a "prefab" entry goes back through the SceneSource, which runs a nested build
 * of its own and hands its problems to the outer one as text. Component kinds come from one
 * process-wide registry that must be filled before a file names them. Writing mirrors the reader's
 * rules, so changes to ReadRect, Into or Placement usually need a matching change in WriteRect or
 * WriteNode.
 */
#include "platform/core/scene_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <typeindex>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

// byName owns the kinds; byType only points into them, so an entry there is valid only as long as
// its kind stays in byName.
struct Registry {
  std::map<std::string, std::unique_ptr<ComponentRegistry::Kind>> byName;
  std::map<std::type_index, const ComponentRegistry::Kind*> byType;
};
// Constructed on first call, so kinds can be registered from static initialisers in any source
// file, whatever order those run in.
Registry& TheRegistry() {
  static Registry r;
  return r;
}

// The suggestion is left out when Nearest finds no name to offer. The result already starts with
// the key, so callers pass only their location as the prefix.
std::string Unknown(const std::string& key, const std::string& what, const std::vector<std::string>& known) {
  std::string near = props::Nearest(key, known);
  return key + ": unknown " + what + (near.empty() ? "" : "; did you mean " + near + "?");
}

// Into and Placement check keys against this list, so a new node entry has to be added here as
// well as read, or it is reported as unknown.
const std::vector<std::string> kNodeKeys = {"name", "prefab", "active", "rect", "components", "children"};
const std::vector<std::string> kRectKeys = {"stretch", "anchor", "anchorMin", "anchorMax", "pivot",
                                            "pos",     "size",   "scale",     "rotation"};

// Changes only the fields the JSON names and leaves the rest of r alone. Placement relies on this:
// a placing node that gives just "pos" keeps the prefab's anchors, pivot and size.
void ReadRect(const Json& j, RectTransform& r, const ReadSite& site) {
  if (!j.is_object()) return site.Problem("rect must be an object");
  // Returns whether the key is present, not whether its value could be read; an unreadable value
  // is reported through site.
  auto vec = [&](const char* key, Vec2& v) {
    if (!j.contains(key)) return false;
    std::string problem;
    if (!props::Read(j[key], v, problem)) site.Problem(std::string("rect.") + key + problem);
    return true;
  };
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::find(kRectKeys.begin(), kRectKeys.end(), it.key()) == kRectKeys.end())
      site.Problem(Unknown(it.key(), "entry of rect", kRectKeys));
  }
  bool stretch = false;
  if (j.contains("stretch")) {
    std::string problem;
    if (!props::Read(j["stretch"], stretch, problem)) site.Problem("rect.stretch" + problem);
  }
  vec("anchorMin", r.anchorMin);
  vec("anchorMax", r.anchorMax);
  Vec2 anchor;
  // Read after anchorMin and anchorMax, so the single "anchor" wins when a file gives both forms.
  if (vec("anchor", anchor)) r.anchorMin = r.anchorMax = anchor;
  vec("pivot", r.pivot);
  vec("pos", r.anchoredPosition);
  // Stretch comes after the anchors and before "size" on purpose. It overrides any anchors given
  // and zeroes sizeDelta, yet an explicit size still applies: stretch with size 10,0 ends with
  // anchors 0,0 to 1,1 and sizeDelta 10,0.
  if (stretch) {
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
  }
  vec("size", r.sizeDelta);
  Vec2 scale{r.localScale.x, r.localScale.y};
  // The file holds only x and y; giving a scale sets z to 1.
  if (vec("scale", scale)) r.localScale = {scale.x, scale.y, 1};
  if (j.contains("rotation")) {
    std::string problem;
    if (!props::Read(j["rotation"], r.rotationZ, problem)) site.Problem("rect.rotation" + problem);
  }
}

// Writes only what ReadRect would not arrive at by itself from a fresh RectTransform, so an
// untouched rect gives an empty object and WriteNode drops the entry.
Json WriteRect(const RectTransform& r) {
  const RectTransform d;
  Json out = Json::object();
  auto put = [&](const char* key, Vec2 v) { props::Write(v, out[key]); };
  // Anchors spanning the whole parent are written as the "stretch" shorthand, however they were
  // set.
  bool stretch = r.anchorMin == Vec2{0, 0} && r.anchorMax == Vec2{1, 1};
  if (stretch) {
    out["stretch"] = true;
  } else if (r.anchorMin == r.anchorMax) {
    if (!(r.anchorMin == d.anchorMin)) put("anchor", r.anchorMin);
  } else {
    put("anchorMin", r.anchorMin);
    put("anchorMax", r.anchorMax);
  }
  if (!(r.pivot == d.pivot)) put("pivot", r.pivot);
  if (!(r.anchoredPosition == Vec2{})) put("pos", r.anchoredPosition);
  // The baseline depends on stretch, because the reader zeroes sizeDelta for it. A stretched rect
  // with size 0,0 writes no size, while an unstretched one is compared with the default size.
  if (!(r.sizeDelta == (stretch ? Vec2{0, 0} : d.sizeDelta))) put("size", r.sizeDelta);
  if (r.localScale.x != 1 || r.localScale.y != 1) put("scale", {r.localScale.x, r.localScale.y});
  if (r.rotationZ != 0) props::Write(r.rotationZ, out["rotation"]);
  return out;
}

class Builder {
 public:
  Builder(SceneBuild& build, SceneSource* library) : build_(build), library_(library) {}

  // Adds one node from a list under parent. The path is built only for messages: parentPath
  // "Canvas" and name "Title" give "Canvas/Title", and an empty parentPath marks a top node. A
  // node without a usable name is reported and skipped with its whole subtree, while its siblings
  // are still read.
  void Node_(const Json& j, Node& parent, const std::string& parentPath) {
    std::string where = build_.file() + ": " + (parentPath.empty() ? std::string("(top)") : parentPath);
    if (!j.is_object()) return build_.Problem(where, "a node must be an object");
    std::string name;
    if (j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
    if (name.empty()) return build_.Problem(where, "a node needs a \"name\"");
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    // Decided before AddChild, since for a placement the library creates the node itself.
    if (j.contains("prefab")) return Placement(j, parent, path, name);
    Node& node = parent.AddChild(name);
    Into(j, node, path);
  }

  // The entries of one node object (its name and prefab are the caller's).
  void Into(const Json& j, Node& node, const std::string& path) {
    std::string where = build_.file() + ": " + path;
    ReadSite site{build_.problemList(), &build_, &node, where, "node"};
    // An unknown key is reported and reading goes on, so one load shows as many problems as it
    // can.
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find(kNodeKeys.begin(), kNodeKeys.end(), it.key()) == kNodeKeys.end())
        build_.Problem(where, Unknown(it.key(), "entry of a node", kNodeKeys));
    }
    if (j.contains("active")) {
      bool on = true;
      std::string problem;
      if (props::Read(j["active"], on, problem)) {
        node.SetActive(on);
      } else {
        build_.Problem(where, "active" + problem);
      }
    }
    if (j.contains("rect")) ReadRect(j["rect"], node.rect, site);
    if (j.contains("components")) Components(j["components"], node, where, false);
    if (j.contains("children")) {
      if (!j["children"].is_array()) return build_.Problem(where, "children must be a list");
      for (const Json& c : j["children"])
        Node_(c, node, path);
    }
  }

 private:
  // With overriding false, every valid entry makes a new component, so two entries of one type
  // give two components. With it true, an entry first looks for a component of its kind on the
  // node and makes one only if there is none.
  void Components(const Json& list, Node& node, const std::string& where, bool overriding) {
    if (!list.is_array()) return build_.Problem(where, "components must be a list");
    for (const Json& c : list) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        build_.Problem(where, "a component needs a \"type\"");
        continue;
      }
      std::string type = c["type"].get<std::string>();
      const ComponentRegistry::Kind* kind = ComponentRegistry::Find(type);
      if (!kind) {
        build_.Problem(where, Unknown(type, "component kind", ComponentRegistry::Names()));
        continue;
      }
      // A placed prefab's entry for a kind it already has changes that component's settings.
      Component* target = nullptr;
      if (overriding) {
        for (const auto& existing : node.components()) {
          // Comparing pointers is enough, as Find and KindOf both return the registry's own Kind.
          // There is no break, so among several components of one kind the last takes the
          // settings.
          if (ComponentRegistry::KindOf(*existing) == kind) target = existing.get();
        }
      }
      if (!target) {
        std::unique_ptr<Component> made = kind->make();
        target = made.get();
        // Attached before its settings are read, because ReadComponent asks the component for its
        // node.
        node.Attach(std::move(made));
      }
      build_.ReadComponent(*target, *kind, c, where);
    }
  }

  // Instantiates the prefab under parent, then applies the placing node's other entries on top.
  // The prefab's own references are already resolved by its nested build; those in the overriding
  // entries are queued on the outer build_.
  void Placement(const Json& j, Node& parent, const std::string& path, const std::string& name) {
    std::string where = build_.file() + ": " + path;
    if (!j["prefab"].is_string()) return build_.Problem(where, "prefab must be a prefab's name");
    if (!library_) return build_.Problem(where, "prefabs need a scene library");
    Node* made = nullptr;
    try {
      made = &library_->Instantiate(build_.engine(), j["prefab"].get<std::string>(), parent);
    } catch (const SceneError& e) {
      // The failed prefab's message holds one problem per line, each naming the prefab's file.
      // They join this build's list, and reading continues with the next node even though the
      // build will fail in the end.
      return build_.Problems(e.what());
    }
    made->name = name;
    Json kept = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() != "name" && it.key() != "prefab") kept[it.key()] = *it;
    }
    // Kept as text so that WriteNode can give back the same overrides; empty means the node had
    // only a name and a prefab.
    made->placement = kept.empty() ? std::string() : kept.dump();
    // The placing node's entries override the prefab's: rect and active flag, settings of components it
    // has, and components and children added to its root.
    ReadSite site{build_.problemList(), &build_, made, where, "node"};
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      const std::string& key = it.key();
      if (key == "active") {
        bool on = true;
        std::string problem;
        if (props::Read(*it, on, problem)) {
          made->SetActive(on);
        } else {
          build_.Problem(where, "active" + problem);
        }
      } else if (key == "rect") {
        ReadRect(*it, made->rect, site);
      } else if (key == "components") {
        Components(*it, *made, where, true);
      } else if (key == "children") {
        if (!it->is_array()) {
          build_.Problem(where, "children must be a list");
          continue;
        }
        for (const Json& c : *it)
          Node_(c, *made, path);
      } else {
        build_.Problem(where, Unknown(key, "entry of a node", kNodeKeys));
      }
    }
  }

  SceneBuild& build_;
  SceneSource* library_;
};

Json ParseFile(const std::string& file, std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    throw SceneError(file + ": not valid JSON: " + e.what());
  }
}

// The nodes of `node`'s subtree as the loader reads them.
Json WriteNode(const Node& node, bool asPlacement) {
  Json out = Json::object();
  out["name"] = node.name;
  // A placed prefab is written as its name, prefab and the overrides it was read with. Its subtree
  // is not visited, so changes made to the live nodes after loading do not appear in the text.
  if (asPlacement && !node.prefab.empty()) {
    out["prefab"] = node.prefab;
    if (!node.placement.empty()) {
      Json kept = Json::parse(node.placement);
      for (auto it = kept.begin(); it != kept.end(); ++it)
        out[it.key()] = *it;
    }
    return out;
  }
  if (!node.activeSelf()) out["active"] = false;
  Json rect = WriteRect(node.rect);
  if (!rect.empty()) out["rect"] = std::move(rect);
  Json components = Json::array();
  for (const auto& c : node.components()) {
    const ComponentRegistry::Kind* kind = ComponentRegistry::KindOf(*c);
    if (!kind) continue;  // made by code, not by a file
    Json entry = Json::object();
    entry["type"] = kind->name;
    kind->schema.Write(static_cast<const Component*>(c.get()), kind->defaults.get(), &c->givenSettings(),
                       entry);
    components.push_back(std::move(entry));
  }
  if (!components.empty()) out["components"] = std::move(components);
  Json children = Json::array();
  for (const auto& child : node.children()) {
    // Children are always written as placements where they came from a prefab, even when the root
    // itself is written in full.
    if (!child->destroyed()) children.push_back(WriteNode(*child, true));
  }
  if (!children.empty()) out["children"] = std::move(children);
  return out;
}

// Short values on one line, nodes and long lists spread out: diffs of scene files stay readable.
void Print(const Json& j, int indent, std::string& out, bool nodeList = false) {
  std::string flat = j.dump();
  bool container = j.is_object() || j.is_array();
  bool holdsNodes = nodeList || (j.is_object() &&
                                 (j.contains("children") || j.contains("components") || j.contains("nodes")));
  if (!container || j.empty() || (!holdsNodes && flat.size() + static_cast<size_t>(indent) <= 100)) {
    out += flat;
    return;
  }
  std::string pad(static_cast<size_t>(indent + 2), ' ');
  out += j.is_object() ? "{\n" : "[\n";
  size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    out += pad;
    if (j.is_object()) out += Json(it.key()).dump() + ": ";
    // Only the lists under "children" and "nodes" are forced open; a "components" list may still
    // fit on one line.
    Print(*it, indent + 2, out, j.is_object() && (it.key() == "children" || it.key() == "nodes"));
    out += i + 1 < j.size() ? ",\n" : "\n";
  }
  out += std::string(static_cast<size_t>(indent), ' ') + (j.is_object() ? "}" : "]");
}

std::string Pretty(const Json& j) {
  std::string out;
  Print(j, 0, out);
  return out + "\n";
}

}  // namespace

// Makes one sample component, which serves both as the defaults for writing and as the source of
// the kind's runtime type. The factory therefore runs once during registration.
void ComponentRegistry::Store(std::unique_ptr<Kind> kind) {
  Registry& r = TheRegistry();
  kind->defaults = kind->make();
  const Component& sample = *kind->defaults;
  // typeid on a reference to a polymorphic object gives the class the factory really made, not
  // Component.
  std::type_index type = typeid(sample);
  // Set while kind still owns the object, since the next line moves it away. If two names make the
  // same class, KindOf returns the one registered last.
  r.byType[type] = kind.get();
  r.byName[kind->name] = std::move(kind);
}

void ComponentRegistry::Register(const std::string& name,
                                 std::function<std::unique_ptr<Component>()> factory) {
  auto kind = std::make_unique<Kind>();
  kind->name = name;
  kind->schema.kind = name;
  Props<Component> p(kind->schema);
  Component::DeclareProperties(p);
  kind->make = std::move(factory);
  Store(std::move(kind));
}

const ComponentRegistry::Kind* ComponentRegistry::Find(const std::string& name) {
  auto& m = TheRegistry().byName;
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second.get();
}

// Matches the exact class only: an object of an unregistered subclass gives null even if its base
// is registered, and WriteNode then leaves it out.
const ComponentRegistry::Kind* ComponentRegistry::KindOf(const Component& c) {
  auto& m = TheRegistry().byType;
  auto it = m.find(typeid(c));
  return it == m.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (const auto& [name, kind] : TheRegistry().byName)
    out.push_back(name);
  return out;
}

void SceneBuild::Problem(const std::string& where, const std::string& text) {
  problems_.push_back(where + ": " + text);
}

// Splits at line ends and drops empty lines, undoing the joining in ThrowIfProblems.
void SceneBuild::Problems(const std::string& lines) {
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    if (end > start) problems_.push_back(lines.substr(start, end - start));
    start = end + 1;
  }
}

// Only queues the reference, so a path may name a node that appears later in the file. The from
// node must stay alive until Resolve.
void SceneBuild::Refer(Node& from, std::string where, std::string what, std::string path, std::string kind,
                       std::function<bool(Node*)> assign) {
  refs_.push_back(
      Pending{&from, std::move(where), std::move(what), std::move(path), std::move(kind), std::move(assign)});
}

void SceneBuild::ReadComponent(Component& c, const ComponentRegistry::Kind& kind, const Json& j,
                               const std::string& where) {
  ReadSite site{&problems_, this, &c.node(), where, kind.name};
  kind.schema.Read(static_cast<Component*>(&c), j, site, &c.given_, {"type"});
  // Runs before Resolve, so references queued through Refer are not assigned yet at this point.
  c.OnSettingsRead();
}

// Takes one part of the path per turn. For "../Back" the first turn moves to the parent and leaves
// "Back", the second looks up that child. The walk stops with null at the first part that is not
// found.
Node* FindRelative(Node& from, std::string_view path) {
  Node* n = &from;
  while (n && !path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    n = part == ".." ? n->parent() : part == "." ? n : n->Child(part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return n;
}

void SceneBuild::Resolve() {
  for (auto& r : refs_) {
    Node* target = FindRelative(*r.from, r.path);
    if (!target) {
      Problem(r.where, r.what + " refers to \"" + r.path + "\", which is not there");
    } else if (!r.assign(target)) {
      Problem(r.where, r.what + " refers to \"" + r.path + "\", which has no " + r.kind);
    }
  }
  refs_.clear();
}

// Repeated problems are listed once, in the order they were first found, joined by line ends as
// Problems expects.
void SceneBuild::ThrowIfProblems() const {
  if (problems_.empty()) return;
  std::string text;
  std::set<std::string> seen;
  for (const auto& p : problems_) {
    if (!seen.insert(p).second) continue;
    text += (text.empty() ? "" : "\n") + p;
  }
  throw SceneError(text);
}

SceneLibrary::SceneLibrary(std::string assetsFolder, std::vector<std::string> buildScenes)
    : assets_(std::move(assetsFolder)), scenes_(std::move(buildScenes)) {}

// An index out of range gives an empty name, which BuildScene turns into an error.
std::string SceneLibrary::SceneName(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= SceneCount()) return {};
  return scenes_[static_cast<size_t>(buildIndex)];
}

// Each file is read and parsed once per library; later edits on disk are not picked up by the same
// library. A file that fails to read or parse is not cached, so the next request tries again.
std::shared_ptr<const Json> SceneLibrary::LoadJson(const std::string& file) {
  auto it = cache_.find(file);
  if (it != cache_.end()) return it->second;
  std::string text;
  try {
    text = files::ReadText(file);
  } catch (const files::FileError& e) {
    throw SceneError(file + ": " + e.what());
  }
  auto json = std::make_shared<const Json>(ParseFile(file, text));
  cache_[file] = json;
  return json;
}

namespace {

// Builds between BeginBuild and EndBuild; nodes of a failed build are taken down again.
template <class F>
void Guarded(Engine& engine, Node& holder, SceneBuild& build, F body) {
  size_t before = holder.children().size();
  engine.BeginBuild();
  try {
    body();
    build.Resolve();
    build.ThrowIfProblems();
  } catch (...) {
    // Takes nodes off the back until the old count is reached: with 2 children before and 3 added,
    // the last 3 go and the first 2 stay. Each dropped node is destroyed at the end of its turn.
    while (holder.children().size() > before) {
      std::unique_ptr<Node> drop = holder.children().back()->Detach();
    }
    engine.EndBuild(holder);
    throw;
  }
  engine.EndBuild(holder);
}

void BuildSceneJson(Engine& engine, const std::string& file, const Json& j, Node& holder,
                    SceneSource* library) {
  SceneBuild build(engine, file);
  Guarded(engine, holder, build, [&] {
    if (!j.is_object() || !j.contains("nodes") || !j["nodes"].is_array()) {
      // Thrown at once rather than collected, as there is no node list to go on with; Guarded
      // still closes the build.
      throw SceneError(file + ": a scene file holds {\"nodes\":[…]}");
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() != "nodes") build.Problem(file, Unknown(it.key(), "entry of a scene file", {"nodes"}));
    }
    Builder b(build, library);
    for (const Json& n : j["nodes"])
      b.Node_(n, holder, "");
  });
}

}  // namespace

void SceneLibrary::BuildScene(Engine& engine, int buildIndex, Node& holder) {
  std::string name = SceneName(buildIndex);
  if (name.empty()) throw SceneError("there is no scene number " + std::to_string(buildIndex));
  std::string file = assets_ + "/scenes/" + name + ".json";
  std::shared_ptr<const Json> j = LoadJson(file);
  BuildSceneJson(engine, file, *j, holder, this);
}

// Builds the prefab as a new child of parent and throws SceneError if anything in it is wrong. Its
// references are resolved before this returns, so a path leading out of the prefab finds only
// nodes that already exist by then.
Node& SceneLibrary::Instantiate(Engine& engine, const std::string& prefab, Node& parent) {
  std::string file = assets_ + "/prefabs/" + prefab + ".json";
  // Refuses ".." anywhere in the name, but a slash is allowed: "ui/Button" reads
  // prefabs/ui/Button.json.
  if (prefab.empty() || prefab.find("..") != std::string::npos)
    throw SceneError(file + ": not a prefab name");
  std::shared_ptr<const Json> j = LoadJson(file);
  SceneBuild build(engine, file);
  Node* made = nullptr;
  Guarded(engine, parent, build, [&] {
    if (!j->is_object()) throw SceneError(file + ": a prefab file holds one node");
    std::string name = prefab;
    if (j->contains("name") && (*j)["name"].is_string()) name = (*j)["name"].get<std::string>();
    Node& node = parent.AddChild(name);
    // This mark is what makes WriteNode write the node as a placement instead of in full.
    node.prefab = prefab;
    made = &node;
    if (j->contains("prefab")) build.Problem(file + ": " + name, "a prefab cannot place another at its root");
    Builder(build, this).Into(*j, node, node.name);
  });
  // Set whenever this line is reached, because a failed build leaves Guarded by exception.
  return *made;
}

bool SceneLibrary::BuildFile(Engine& engine, const std::string& file, Node& holder) {
  std::shared_ptr<const Json> j = LoadJson(file);
  if (j->is_object() && j->contains("nodes")) {
    BuildSceneJson(engine, file, *j, holder, this);
    return true;
  }
  // Unlike Instantiate, this demands a name in the file and leaves node.prefab unset, so the node
  // is later written in full rather than as a placement.
  SceneBuild build(engine, file);
  Guarded(engine, holder, build, [&] {
    if (!j->is_object()) throw SceneError(file + ": a prefab file holds one node");
    std::string name = j->contains("name") && (*j)["name"].is_string() ? (*j)["name"].get<std::string>() : "";
    if (name.empty()) throw SceneError(file + ": a prefab needs a \"name\"");
    Node& node = holder.AddChild(name);
    Builder(build, this).Into(*j, node, name);
  });
  return false;
}

// Accepts three forms: an object with "nodes", a plain list of nodes, or a single node. Invalid
// JSON throws before any build begins.
void BuildNodesFromText(Engine& engine, const std::string& file, std::string_view jsonText, Node& parent) {
  Json j = ParseFile(file, jsonText);
  if (j.is_object() && j.contains("nodes"))
    return BuildSceneJson(engine, file, j, parent, engine.sceneLibrary());
  SceneBuild build(engine, file);
  Guarded(engine, parent, build, [&] {
    Builder b(build, engine.sceneLibrary());
    if (j.is_array()) {
      for (const Json& n : j)
        b.Node_(n, parent, "");
    } else {
      b.Node_(j, parent, "");
    }
  });
}

std::string WriteSceneText(const Node& holder) {
  Json nodes = Json::array();
  for (const auto& child : holder.children()) {
    if (!child->destroyed()) nodes.push_back(WriteNode(*child, true));
  }
  Json out = Json::object();
  out["nodes"] = std::move(nodes);
  return Pretty(out);
}

// Passing false writes the root's own contents even if it was placed from a prefab; prefabs placed
// below it remain placements.
std::string WritePrefabText(const Node& root) {
  return Pretty(WriteNode(root, false));
}

// Kinds come in name order, each followed by its settings indented by two spaces.
std::vector<std::string> DescribeComponentKinds() {
  std::vector<std::string> out;
  for (const auto& [name, kind] : TheRegistry().byName) {
    out.push_back(name);
    for (const auto& line : kind->schema.Describe(static_cast<const Component*>(kind->defaults.get())))
      out.push_back("  " + line);
  }
  return out;
}

}  // namespace strilka
