/*
 * Builds node trees from JSON: numbered scenes, prefabs, and texts passed in directly. BuildNode
 * and BuildInto walk the JSON recursively, make components through the registry and let them read
 * their values through Settings, which adds the place in the file to every error. References to
 * nodes are queued in a SceneBuild while the tree grows and filled in by Resolve once it stands.
 * Building runs between the engine's BeginBuild and EndBuild, on failure too, and problems with
 * the content are thrown as SceneError.
 */
#include "platform/scene_file.h"

#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/node.h"

namespace strilka {
namespace {

using Json = nlohmann::json;

// Settings and LoadJson pass JSON values as untyped pointers; this must be given a non-null one
// that came from a Json.
const Json& J(const void* p) {
  return *static_cast<const Json*>(p);
}

std::mutex registryMutex;
// Made on first use, so a Register call during the start-up of another source file finds a ready
// map. Callers hold registryMutex while they use it.
std::map<std::string, ComponentFactory>& Registry() {
  static std::map<std::string, ComponentFactory> registry;
  return registry;
}

// Takes whole numbers as well as fractions. Fail throws, so the conversion is not reached with
// another type.
float Number(const Settings& s, const Json& v, std::string_view key) {
  if (!v.is_number()) s.Fail("\"" + std::string(key) + "\" must be a number");
  return v.get<float>();
}

Vec2 Pair(const Settings& s, const Json& v, std::string_view key) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
    s.Fail("\"" + std::string(key) + "\" must be a pair of numbers");
  }
  return {v[0].get<float>(), v[1].get<float>()};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The present values serve as fallbacks, so keys left out change nothing. That lets a placing node
// adjust a prefab's rect piece by piece.
void ReadRect(const Settings& s, RectTransform& r) {
  r.anchorMin = s.GetVec2("anchorMin", r.anchorMin);
  r.anchorMax = s.GetVec2("anchorMax", r.anchorMax);
  // Read after the separate anchors, so it wins over both.
  if (s.Has("anchor")) r.anchorMin = r.anchorMax = s.GetVec2("anchor", r.anchorMin);
  r.pivot = s.GetVec2("pivot", r.pivot);
  r.anchoredPosition = s.GetVec2("pos", r.anchoredPosition);
  r.sizeDelta = s.GetVec2("size", r.sizeDelta);
  Vec2 scale = s.GetVec2("scale", {r.localScale.x, r.localScale.y});
  r.localScale = {scale.x, scale.y, 1};
  r.rotationZ = s.Float("rotation", r.rotationZ);
  // Last, because it overrides the anchors read above. The size falls back to zero here and not to
  // the earlier one: without "size" the rect fills its parent exactly.
  if (s.Bool("stretch", false)) {
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = s.GetVec2("size", {0, 0});
  }
}

// Declared ahead because BuildInto and BuildNode call each other.
void BuildNode(SceneBuild& build, const Json& j, Node& parent, const std::string& parentPath,
               SceneLibrary* library);

// Fills a node that already exists, which is why prefabs can use it for their root. Components are
// configured before the children are made, so a component that needs a child asks for it with
// RefNode.
void BuildInto(SceneBuild& build, const Json& j, Node& node, const std::string& path, SceneLibrary* library) {
  Settings self(&j, build.file() + ": " + path);
  if (!j.is_object()) self.Fail("a node must be an object");
  node.SetActive(self.Bool("active", true));
  if (auto r = self.Object("rect")) ReadRect(*r, node.rect);
  // Unlike Settings::Get, contains counts an explicit null as present, so "components": null is an
  // error and not an empty list.
  if (j.contains("components")) {
    if (!j["components"].is_array()) self.Fail("\"components\" must be a list");
    for (const Json& c : j["components"]) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        self.Fail("a component needs a \"type\"");
      std::string type = c["type"].get<std::string>();
      std::unique_ptr<Component> component = ComponentRegistry::Create(type);
      if (!component) self.Fail("unknown component \"" + type + "\"");
      // Taken before the pointer is moved into the node. The component is attached first and
      // configured second, so Configure runs with it already on its node.
      Component& ref = *component;
      node.Attach(std::move(component));
      Settings cs(&c, build.file() + ": " + path + ": " + type);
      ref.Configure(cs, build);
    }
  }
  if (j.contains("children")) {
    if (!j["children"].is_array()) self.Fail("\"children\" must be a list");
    for (const Json& c : j["children"])
      BuildNode(build, c, node, path, library);
  }
}

void BuildNode(SceneBuild& build, const Json& j, Node& parent, const std::string& parentPath,
               SceneLibrary* library) {
  Settings self(&j, build.file() + ": " + parentPath);
  if (!j.is_object()) self.Fail("a node must be an object");
  std::string name = self.String("name", "");
  if (name.empty()) self.Fail("a node needs a \"name\"");
  // The path serves the error messages: "Menu" at the top, then "Menu/Title" for its child.
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  if (j.contains("prefab")) {
    if (!library) self.Fail("prefabs need a scene library");
    // The prefab is built completely, its own references included, before the placing node's
    // values go on top. From the placing node come name, rect and active; its components and
    // children are not read.
    Node& n = library->Instantiate(build.engine(), self.String("prefab"), parent);
    n.name = name;
    // Settings of the placing node override the prefab's own rect and active flag.
    Settings placed(&j, build.file() + ": " + path);
    if (auto r = placed.Object("rect")) ReadRect(*r, n.rect);
    // Optional, so that leaving "active" out keeps the prefab's own flag instead of switching it
    // on.
    if (auto a = placed.OptionalBool("active")) n.SetActive(*a);
    return;
  }
  Node& node = parent.AddChild(name);
  BuildInto(build, j, node, path, library);
}

Json ParseFile(const std::string& file, std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    throw SceneError(file + ": not valid JSON: " + e.what());
  }
}

}  // namespace

// An explicit null counts as absent, so the readers below give their fallback for it. The pointer
// leads into the parsed document and is good as long as that document lives.
const void* Settings::Get(std::string_view key) const {
  const Json& j = J(json_);
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

bool Settings::Has(std::string_view key) const {
  return Get(key) != nullptr;
}

float Settings::Float(std::string_view key, float fallback) const {
  const void* v = Get(key);
  return v ? Number(*this, J(v), key) : fallback;
}

int Settings::Int(std::string_view key, int fallback) const {
  const void* v = Get(key);
  if (!v) return fallback;
  // A number written with a fraction is refused even when it is whole: 3 passes and 3.0 does not.
  if (!J(v).is_number_integer()) Fail("\"" + std::string(key) + "\" must be a whole number");
  return J(v).get<int>();
}

bool Settings::Bool(std::string_view key, bool fallback) const {
  return OptionalBool(key).value_or(fallback);
}

// Tells "not given" apart from false, which Bool folds into its fallback.
std::optional<bool> Settings::OptionalBool(std::string_view key) const {
  const void* v = Get(key);
  if (!v) return std::nullopt;
  if (!J(v).is_boolean()) Fail("\"" + std::string(key) + "\" must be true or false");
  return J(v).get<bool>();
}

std::string Settings::String(std::string_view key, std::string_view fallback) const {
  const void* v = Get(key);
  if (!v) return std::string(fallback);
  if (!J(v).is_string()) Fail("\"" + std::string(key) + "\" must be text");
  return J(v).get<std::string>();
}

Vec2 Settings::GetVec2(std::string_view key, Vec2 fallback) const {
  const void* v = Get(key);
  return v ? Pair(*this, J(v), key) : fallback;
}

Rgba Settings::Color(std::string_view key, Rgba fallback) const {
  const void* v = Get(key);
  if (!v) return fallback;
  const Json& j = J(v);
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha starts at 1 for the short form. "#FF8000" runs the loop three times: 255/255 = 1,
      // 128/255 = about 0.5, and 0.
      float c[4] = {1, 1, 1, 1};
      bool ok = true;
      for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
        if (hi < 0 || lo < 0) ok = false;
        c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) return {c[0], c[1], c[2], c[3]};
    }
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    bool ok = std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); });
    // List values are used as written, neither divided by 255 nor clamped; a fourth one is the
    // alpha.
    if (ok)
      return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
              j.size() == 4 ? j[3].get<float>() : 1.0f};
  }
  // Reached by wrong lengths, bad hex digits and other types alike.
  Fail("\"" + std::string(key) + "\" must be a colour (\"#RRGGBB\", \"#RRGGBBAA\" or [r,g,b,a])");
}

std::vector<std::string> Settings::Strings(std::string_view key) const {
  std::vector<std::string> out;
  const void* v = Get(key);
  if (!v) return out;
  if (!J(v).is_array()) Fail("\"" + std::string(key) + "\" must be a list of texts");
  for (const Json& e : J(v)) {
    if (!e.is_string()) Fail("\"" + std::string(key) + "\" must be a list of texts");
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::vector<float> Settings::Floats(std::string_view key) const {
  std::vector<float> out;
  const void* v = Get(key);
  if (!v) return out;
  if (!J(v).is_array()) Fail("\"" + std::string(key) + "\" must be a list of numbers");
  for (const Json& e : J(v))
    out.push_back(Number(*this, e, key));
  return out;
}

std::optional<Settings> Settings::Object(std::string_view key) const {
  const void* v = Get(key);
  if (!v) return std::nullopt;
  if (!J(v).is_object()) Fail("\"" + std::string(key) + "\" must be an object");
  // Extends the place for later errors: "rect" inside "a.json: Menu" is reported as "a.json:
  // Menu.rect", and Objects adds an index, as in ".items[0]".
  return Settings(v, where_ + "." + std::string(key));
}

std::vector<Settings> Settings::Objects(std::string_view key) const {
  std::vector<Settings> out;
  const void* v = Get(key);
  if (!v) return out;
  if (!J(v).is_array()) Fail("\"" + std::string(key) + "\" must be a list of objects");
  int i = 0;
  for (const Json& e : J(v)) {
    if (!e.is_object()) Fail("\"" + std::string(key) + "\" must be a list of objects");
    out.emplace_back(&e, where_ + "." + std::string(key) + "[" + std::to_string(i++) + "]");
  }
  return out;
}

void Settings::Fail(const std::string& problem) const {
  throw SceneError(where_ + ": " + problem);
}

void SceneBuild::RefNode(const Settings& s, std::string_view key, Node** slot) {
  // An empty path is a valid reference, to the base node itself, so a missing key needs a fallback
  // that differs from it.
  std::string path = s.String(key, "\x01");
  if (path == "\x01") return;
  // The slot is written in Resolve, so what it points to must stay in place until then.
  refs_.push_back(Pending{s.where(), std::string(key), path, [slot](Node* n) {
                            *slot = n;
                            return n != nullptr;
                          }});
}

Node* SceneBuild::Lookup(const std::string& path) {
  return path.empty() ? &base_ : base_.Find(path);
}

// Run once the tree is complete, so a reference may point to a node that comes later in the file.
// The first one not found throws, and slots before it are already filled.
void SceneBuild::Resolve() {
  for (auto& r : refs_) {
    if (!r.assign(Lookup(r.path))) {
      throw SceneError(r.where + ": \"" + r.key + "\" refers to \"" + r.path + "\", which is not there" +
                       (r.path.empty() ? "" : " or lacks the expected component"));
    }
  }
  refs_.clear();
}

// A second registration of the same type replaces the first.
void ComponentRegistry::Register(const std::string& type, ComponentFactory factory) {
  std::lock_guard lock(registryMutex);
  Registry()[type] = std::move(factory);
}

// The factory runs with registryMutex held, so it must not call Register or Create itself. An
// unknown type gives null, which BuildInto reports.
std::unique_ptr<Component> ComponentRegistry::Create(const std::string& type) {
  std::lock_guard lock(registryMutex);
  auto it = Registry().find(type);
  return it == Registry().end() ? nullptr : it->second();
}

SceneLibrary::SceneLibrary(std::string assetsFolder, std::vector<std::string> buildScenes)
    : assets_(std::move(assetsFolder)), scenes_(std::move(buildScenes)) {}

// A number outside the list gives an empty name, and BuildScene turns that into an error.
std::string SceneLibrary::SceneName(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= SceneCount()) return {};
  return scenes_[static_cast<size_t>(buildIndex)];
}

const void* SceneLibrary::LoadJson(const std::string& file) {
  auto it = cache_.find(file);
  if (it != cache_.end()) return it->second.get();
  std::string text;
  try {
    text = files::ReadText(file);
  } catch (const files::FileError& e) {
    throw SceneError(file + ": " + e.what());
  }
  // Parsed before it is stored, so a broken file leaves no entry behind. The shared pointer keeps
  // the document's address fixed while the cache grows, which matters when a prefab is loaded in
  // the middle of a scene.
  auto json = std::make_shared<Json>(ParseFile(file, text));
  cache_[file] = json;
  return json.get();
}

// The file is loaded before BeginBuild, so a missing or broken one needs no EndBuild. When
// building fails later, the nodes made so far are not detached here.
void SceneLibrary::BuildScene(Engine& engine, int buildIndex, Node& holder) {
  std::string name = SceneName(buildIndex);
  if (name.empty()) throw SceneError("there is no scene number " + std::to_string(buildIndex));
  std::string file = assets_ + "/scenes/" + name + ".json";
  const Json& j = J(LoadJson(file));
  SceneBuild build(engine, file, holder);
  engine.BeginBuild();
  try {
    if (!j.is_object() || !j.contains("nodes") || !j["nodes"].is_array()) {
      throw SceneError(file + ": a scene file holds {\"nodes\":[…]}");
    }
    for (const Json& n : j["nodes"])
      BuildNode(build, n, holder, "", this);
    build.Resolve();
  } catch (...) {
    engine.EndBuild(holder);
    throw;
  }
  engine.EndBuild(holder);
}

// BuildNode calls this while a scene or another prefab is being built, so BeginBuild and EndBuild
// nest.
Node& SceneLibrary::Instantiate(Engine& engine, const std::string& prefab, Node& parent) {
  std::string file = assets_ + "/prefabs/" + prefab + ".json";
  const Json& j = J(LoadJson(file));
  engine.BeginBuild();
  Node* made = nullptr;
  try {
    Settings top(&j, file);
    if (!j.is_object()) top.Fail("a prefab file holds one node");
    Node& node = parent.AddChild(top.String("name", prefab));
    node.prefab = prefab;
    made = &node;
    // The base is the prefab's own root, so its references are looked up from there and not from
    // the scene around it.
    SceneBuild build(engine, file, node);
    BuildInto(build, j, node, node.name, this);
    build.Resolve();
  } catch (...) {
    // Takes a half-built prefab out of its parent and destroys it before the build is closed. made
    // is still null when the failure came before the node existed.
    if (made) {
      std::unique_ptr<Node> drop = made->Detach();
    }
    engine.EndBuild(parent);
    throw;
  }
  engine.EndBuild(*made);
  return *made;
}

// Accepts {"nodes": [...]}, a bare list or a single node. The document is local and gone on
// return, so a component must copy what it wants to keep from its Settings.
void BuildNodesFromText(Engine& engine, const std::string& file, std::string_view jsonText, Node& parent) {
  Json j = ParseFile(file, jsonText);
  SceneBuild build(engine, file, parent);
  engine.BeginBuild();
  try {
    const Json& nodes = j.is_object() && j.contains("nodes") ? j["nodes"] : j;
    if (nodes.is_array()) {
      for (const Json& n : nodes)
        BuildNode(build, n, parent, "", engine.sceneLibrary());
    } else {
      BuildNode(build, nodes, parent, "", engine.sceneLibrary());
    }
    build.Resolve();
  } catch (...) {
    engine.EndBuild(parent);
    throw;
  }
  engine.EndBuild(parent);
}

}  // namespace strilka
