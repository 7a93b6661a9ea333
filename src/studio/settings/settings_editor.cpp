#include "studio/settings/settings_editor.h"

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/services/files.h"
#include "platform/ui/widgets.h"
#include "studio/studio_ui.h"

namespace strilka::inspector {

namespace {

bool IsReference(PropKind k) {
  return k == PropKind::NodeRef || k == PropKind::NodeRefs || k == PropKind::ComponentRef ||
         k == PropKind::ComponentRefs;
}

}  // namespace

void Document::Open(const std::string& file) {
  for (const auto& child : holder_.children())
    holder_.engine().Destroy(*child);
  file_ = file;
  auto* library = dynamic_cast<SceneLibrary*>(holder_.engine().sceneLibrary());
  if (!library) throw std::runtime_error("no scene library");
  isScene_ = library->BuildFile(holder_.engine(), file, holder_);
}

std::vector<Node*> Document::Nodes() const {
  std::vector<Node*> out;
  std::function<void(Node&)> walk = [&](Node& n) {
    if (n.destroyed()) return;
    out.push_back(&n);
    for (const auto& c : n.children())
      walk(*c);
  };
  for (const auto& c : holder_.children())
    walk(*c);
  return out;
}

std::vector<Setting> Document::Settings(Node& node) const {
  std::vector<Setting> out;
  for (const auto& c : node.components()) {
    const ComponentRegistry::Kind* kind = ComponentRegistry::KindOf(*c);
    if (!kind) continue;
    // What the declaration says of each setting: its kind, names, range.
    const std::vector<std::string> about = kind->schema.Describe(nullptr);
    for (size_t i = 0; i < kind->schema.fields.size(); ++i) {
      const Schema::Field& f = kind->schema.fields[i];
      Setting s;
      s.component = c.get();
      s.kind = kind->name;
      s.name = f.info.name;
      Json v;
      f.write(c.get(), v);
      const bool plain = f.info.kind == PropKind::Text || f.info.kind == PropKind::Enum;
      s.value = v.is_null() ? std::string() : plain && v.is_string() ? v.get<std::string>() : v.dump();
      s.about = i < about.size() ? about[i].substr(std::min(about[i].size(), f.info.name.size() + 2)) : "";
      s.editable = !IsReference(f.info.kind);
      out.push_back(std::move(s));
    }
  }
  return out;
}

std::string Document::Set(Component& component, const std::string& name, const std::string& typed) {
  const ComponentRegistry::Kind* kind = ComponentRegistry::KindOf(component);
  const Schema::Field* f = kind ? kind->schema.Find(name) : nullptr;
  if (!f) return "no setting " + name;
  if (IsReference(f->info.kind)) return name + ": references are edited in the file";
  // A text setting takes what was typed as it is; the others are JSON, as the file holds them.
  Json value;
  if (f->info.kind == PropKind::Text || f->info.kind == PropKind::Enum) {
    value = typed;
  } else {
    std::string error;
    std::shared_ptr<const Json> parsed = props::ParseText(typed, error);
    if (!parsed) return name + ": " + error;
    value = *parsed;
  }
  Json before;
  f->write(&component, before);
  std::vector<std::string> problems;
  // Named as the loader names it: the file, then the node's path inside it.
  std::string path;
  for (Node* p = &component.node(); p && p != &holder_; p = p->parent())
    path = p->name + (path.empty() ? "" : "/" + path);
  const ReadSite site{&problems, nullptr, &component.node(), file_ + ": " + path, kind->name};
  f->read(&component, value, site);
  if (problems.empty()) return {};
  std::vector<std::string> none;
  f->read(&component, before, ReadSite{&none, nullptr, &component.node(), "", kind->name});
  return problems.front();
}

std::string Document::Text() const {
  if (isScene_) return WriteSceneText(holder_);
  for (const auto& c : holder_.children())
    if (!c->destroyed()) return WritePrefabText(*c);
  return {};
}

void Document::Save(const std::string& path) const {
  files::WriteAtomic(path, Text());
}

void InspectorPage::DeclareProperties(Props<InspectorPage>& p) {
  p.Base<Component>();
}

void InspectorPage::Awake() {
  using namespace studio;
  Node& n = node();
  Panel(n, "Back", {0, 0}, {1600, 1000}, {0.09f, 0.1f, 0.13f, 1}, true);
  Label(n, "Title", {20, 16}, {600, 44}, "Settings inspector", 30);
  path_ = &Field(n, "Path", {20, 76}, {420, 48}, "scene or prefab file");
  ButtonNode(n, "Open", {450, 76}, {110, 48}, "Open", [this] { Open(path_->text()); });
  ButtonNode(n, "Exit", {1460, 16}, {120, 48}, "Exit", [this] {
    if (onBack) onBack();
  });
  savePath_ = &Field(n, "SavePath", {600, 76}, {720, 48}, "save to (empty: the file opened)");
  ButtonNode(n, "Save", {1340, 76}, {120, 48}, "Save", [this] {
    if (!doc_) return;
    const std::string to = savePath_->text().empty() ? doc_->file() : savePath_->text();
    try {
      doc_->Save(to);
      Feedback("Saved " + to, true);
    } catch (const std::exception& e) {
      Feedback(std::string("Not saved: ") + e.what(), false);
    }
  });
  feedback_ = &Label(n, "Feedback", {600, 132}, {980, 36}, "", 20);
  tree_ = &Box(n, "Tree", {20, 140}, {540, 850});
  fields_ = &Box(n, "Fields", {600, 180}, {980, 810});
  holder_ = &n.AddChild("Inspected");
  holder_->SetActive(false);  // read, never woken
  doc_ = std::make_unique<Document>(*holder_);
}

void InspectorPage::Feedback(const std::string& text, bool ok) {
  feedback_->color = ok ? Rgba{0, 1, 1, 1} : Rgba{1, 0, 0.1f, 1};
  feedback_->SetText(text);
}

bool InspectorPage::Open(const std::string& file) {
  try {
    doc_->Open(file);
  } catch (const std::exception& e) {
    Feedback(e.what(), false);
    return false;
  }
  Feedback("Opened " + file, true);
  ShowTree();
  Select(nullptr);
  return true;
}

void InspectorPage::ShowTree() {
  studio::Clear(*tree_);
  float y = 0;
  for (Node* n : doc_->Nodes()) {
    int depth = 0;
    for (Node* p = n->parent(); p && p != holder_; p = p->parent())
      ++depth;
    std::string path;
    for (Node* p = n; p && p != holder_; p = p->parent())
      path = p->name + (path.empty() ? "" : ">" + path);
    Node& row = studio::ButtonNode(
        *tree_, path, {static_cast<float>(depth) * 20, y}, {540 - depth * 20.0f, 30}, n->name,
        [this, n] { Select(n); }, 18);
    row.Child("Label")->GetComponent<strilka::Text>()->alignment = TextAlign::Left;
    row.Child("Label")->rect.sizeDelta = {-16, 0};
    y += 34;
    if (y > 820) break;  // a long tree shows its top
  }
}

void InspectorPage::Select(Node* n) {
  studio::Clear(*fields_);
  if (!n) return;
  float y = 0;
  for (const Setting& s : doc_->Settings(*n)) {
    Node& row = studio::Box(*fields_, s.kind + "." + s.name, {0, y}, {980, 36});
    studio::Label(row, "Name", {0, 0}, {300, 36}, s.kind + "." + s.name, 18);
    studio::Label(row, "About", {300, 0}, {160, 36}, s.about, 16, {0.6f, 0.63f, 0.7f, 1});
    InputField& value = studio::Field(row, "Value", {470, 0}, {510, 36}, "", 18);
    value.characterLimit = 4000;
    value.SetText(s.value);
    value.interactable = s.editable;
    Component* c = s.component;
    const std::string name = s.name;
    value.onEndEdit.Add([this, c, name, &value](const std::string& typed) {
      const std::string problem = doc_->Set(*c, name, typed);
      if (problem.empty()) {
        Feedback("Set " + name, true);
      } else {
        Feedback(problem, false);
      }
      for (const Setting& now : doc_->Settings(c->node()))
        if (now.component == c && now.name == name) value.SetText(now.value);
    });
    y += 40;
    if (y > 780) break;
  }
}

}  // namespace strilka::inspector
