/*
 * Shows the nodes of an opened scene or prefab file, or of the running game, and lets the settings
 * of their components be read and changed. A Document finds the nodes and handles settings through
 * each component's schema; InspectorPage draws the node tree and the chosen node's fields, and
 * LiveInspector lays that page over the game on F12. An edit runs from a field to Document::Set,
 * and the field is then filled again from the component. Build leaves the tree and the field list
 * empty, so Open or Refresh has to follow it.
 */
#include "studio/settings/settings_editor.h"

#include <algorithm>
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

// A choice's row is named for its path, "Choice:../Maker" as "Choice:..>Maker" (a name has no slash).
std::string ChoiceName(std::string path) {
  std::replace(path.begin(), path.end(), '/', '>');
  return "Choice:" + path;
}

}  // namespace

// Replaces what the holder contains with the file's nodes. Destroyed children may still be listed
// for a while, which is why Tops and Text pass over them.
void Document::Open(const std::string& file) {
  for (const auto& child : holder_.children())
    holder_.engine().Destroy(*child);
  file_ = file;
  auto* library = dynamic_cast<SceneLibrary*>(holder_.engine().sceneLibrary());
  // InspectorPage::Open catches this and shows its text as feedback.
  if (!library) throw std::runtime_error("no scene library");
  isScene_ = library->BuildFile(holder_.engine(), file, holder_);
}

// From here Tops walks the engine's roots instead of the holder's children. "live" stands in for a
// file name at the head of the problem messages that Read collects.
void Document::Live() {
  live_ = true;
  isScene_ = true;
  file_ = "live";
}

std::vector<Node*> Document::Tops() const {
  std::vector<Node*> out;
  if (live_) {
    for (Node* root : holder_.engine().Roots())
      if (!root->destroyed()) out.push_back(root);
  } else {
    for (const auto& c : holder_.children())
      if (!c->destroyed()) out.push_back(c.get());
  }
  return out;
}

// Depth first, a parent before its children. A node that is skipped takes its whole subtree with
// it, so the inspector's own widgets and the holder's contents stay out as well.
std::vector<Node*> Document::Nodes() const {
  std::vector<Node*> out;
  std::function<void(Node&)> walk = [&](Node& n) {
    // The inspector itself is no part of what it shows.
    if (n.destroyed() || &n == &holder_ || (live_ && &n == holder_.parent())) return;
    out.push_back(&n);
    for (const auto& c : n.children())
      walk(*c);
  };
  for (Node* top : Tops())
    walk(*top);
  return out;
}

// A snapshot as text: the values are copies, but the component pointers are good only while the
// node lives. Components without a registered kind are left out.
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
      const bool plain = f.info.kind == PropKind::Text || f.info.kind == PropKind::Enum ||
                         f.info.kind == PropKind::NodeRef || f.info.kind == PropKind::ComponentRef;
      // Text, enums and single references show without JSON quotes, the rest as JSON: a string abc
      // shows as abc, a list of one path as ["../A"]. Set takes the same two forms back.
      s.value = v.is_null() ? std::string() : plain && v.is_string() ? v.get<std::string>() : v.dump();
      // Cuts the setting's name and two more characters from the front of the description: for a
      // name of 5 letters, 7 characters go. The min keeps substr from throwing when the line is
      // shorter than that.
      s.about = i < about.size() ? about[i].substr(std::min(about[i].size(), f.info.name.size() + 2)) : "";
      s.reference = IsReference(f.info.kind);
      out.push_back(std::move(s));
    }
  }
  return out;
}

// Writes the value into the component the way loading does and returns the problems met, empty
// when it was accepted. The component is changed even though the method is const, so Set and
// Choices write the old value back themselves.
std::vector<std::string> Document::Read(Component& component, const Schema::Field& f,
                                        const Json& value) const {
  const ComponentRegistry::Kind* kind = ComponentRegistry::KindOf(component);
  // Named as the loader names it: the file, then the node's path inside it.
  std::string path;
  // Builds the path from the leaf upwards: for B under A it is first "B", then "A/B". It stops
  // below the holder, or at the root for a node of the running game.
  for (Node* p = &component.node(); p && p != &holder_; p = p->parent())
    path = p->name + (path.empty() ? "" : "/" + path);
  SceneBuild build(holder_.engine(), file_);
  const ReadSite site{build.problemList(), &build, &component.node(), file_ + ": " + path,
                      kind ? kind->name : std::string()};
  f.read(&component, value, site);
  // References are settled here, so this has to come before the problem list is returned, or a
  // path that leads nowhere would go unreported.
  build.Resolve();
  return *build.problemList();
}

// Returns an empty string on success, otherwise the first problem, with the former value put back.
// Text that is not valid JSON is turned down before the component is touched.
std::string Document::Set(Component& component, const std::string& name, const std::string& typed) {
  const ComponentRegistry::Kind* kind = ComponentRegistry::KindOf(component);
  const Schema::Field* f = kind ? kind->schema.Find(name) : nullptr;
  if (!f) return "no setting " + name;
  // A text setting (and one path) takes what was typed as it is; the others are JSON, as the file
  // holds them.
  const PropKind k = f->info.kind;
  // A single reference may be typed bare or quoted: ../Maker is taken as it stands, while
  // "../Maker" in quotes is parsed as JSON and gives the same path.
  const bool plain = k == PropKind::Text || k == PropKind::Enum ||
                     ((k == PropKind::NodeRef || k == PropKind::ComponentRef) && typed.rfind('"', 0) != 0);
  Json value;
  if (plain) {
    value = typed;
  } else {
    std::string error;
    std::shared_ptr<const Json> parsed = props::ParseText(typed, error);
    if (!parsed) return name + ": " + error;
    value = *parsed;
  }
  Json before;
  // Has to be taken before Read, which overwrites the setting even when it reports problems.
  f->write(&component, before);
  const std::vector<std::string> problems = Read(component, *f, value);
  if (problems.empty()) {
    component.OnSettingsRead();  // what the component derives from its settings, as after loading
    return {};
  }
  // OnSettingsRead is not called on this way out: the component was never told of the refused
  // value, so what it derived from the old one still holds.
  Read(component, *f, before);
  return problems.front();
}

// Finds the nodes a reference setting would accept by trying them one after another on the
// component itself. It costs a read and a resolve per node, and gives an empty list for a setting
// that is no reference.
std::vector<std::string> Document::Choices(Component& component, const std::string& name) {
  const ComponentRegistry::Kind* kind = ComponentRegistry::KindOf(component);
  const Schema::Field* f = kind ? kind->schema.Find(name) : nullptr;
  if (!f || !IsReference(f->info.kind)) return {};
  const bool list = f->info.kind == PropKind::NodeRefs || f->info.kind == PropKind::ComponentRefs;
  Json before;
  f->write(&component, before);
  std::vector<std::string> out;
  for (Node* n : Nodes()) {
    Json path;
    // Asked for one node and no list, this gives a single path as seen from the component; the
    // line below wraps it in an array for settings that hold several.
    props::WritePaths(component, {n}, false, path);
    // The loader's own check decides: the reference read with this path alone.
    Json value = list ? Json::array({path}) : path;
    if (Read(component, *f, value).empty()) out.push_back(path.get<std::string>());
  }
  // The trials have overwritten the setting, so the value it had at the start goes back in.
  Read(component, *f, before);
  return out;
}

// A scene is written from the holder with all it contains, a prefab from its first child not
// destroyed. With nothing opened the text is empty.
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

// The holder has to exist before Build, which removes the node's other children and spares this
// one.
void InspectorPage::Awake() {
  holder_ = &node().AddChild("Inspected");
  holder_->SetActive(false);  // read, never woken
  doc_ = std::make_unique<Document>(*holder_);
  Build(false, frame_.size);
}

// Lays the page out from nothing and may be called again at a new size. The opened nodes and the
// Document survive; the choice of node does not, so a caller that wants to keep it must fetch it
// first.
void InspectorPage::Build(bool live, Vec2 size, float pixelsPerUnit) {
  using namespace studio;
  Node& n = node();
  for (const auto& child : n.children())
    if (child.get() != holder_ && !child->destroyed()) {
      // The old widgets are renamed and switched off before they are destroyed, so while they are
      // still listed they neither show nor share a name with the new ones.
      child->name += "~";
      child->SetActive(false);
      n.engine().Destroy(*child);
    }
  selected_ = nullptr;
  // A page laid out again still says what the last edit did.
  const std::string said = feedback_ ? feedback_->text() : std::string();
  const Rgba saidColor = feedback_ ? feedback_->color : Rgba{};
  Frame f;
  f.size = size;
  if (live) {
    // Large enough to read on a phone's canvas and on a desktop's; the tree above the settings on a
    // tall screen, beside them on a wide one.
    const float shorter = std::min(size.x, size.y) * pixelsPerUnit;
    // The text size is chosen in screen pixels, between 14 and 32, then turned into layout units.
    // A 1080 × 1920 canvas at 0.5 pixels a unit is 540 pixels across: 540 / 36 gives 15 pixels,
    // which is a font of 30 units.
    const float pixels = std::clamp(shorter / (size.x < size.y ? 36.0f : 50.0f), 14.0f, 32.0f);
    f.font = std::round(pixels / pixelsPerUnit), f.row = std::round(f.font * 1.65f);
    // Clears the title and the feedback line. With a font of 22 the feedback ends at 2 × 22 + 24 +
    // 2.4 × 22, about 121, and the lists start at 140.
    const float top = std::round(f.font * 5 + 30);
    if (size.x < size.y) {
      // The tree takes 40% of the height left under the top, the settings the rest, with 20 units
      // between them and 20 at the bottom.
      f.treeAt = {20, top}, f.treeSize = {size.x - 40, std::floor((size.y - top - 40) * 0.4f)};
      f.fieldsAt = {20, top + f.treeSize.y + 20},
      f.fieldsSize = {size.x - 40, size.y - top - f.treeSize.y - 40};
    } else {
      f.treeAt = {20, top}, f.treeSize = {std::floor(size.x * 0.3f), size.y - top - 20};
      f.fieldsAt = {f.treeSize.x + 40, top}, f.fieldsSize = {size.x - f.treeSize.x - 60, size.y - top - 20};
    }
  }
  frame_ = f;
  Panel(n, "Back", {0, 0}, size, {0.09f, 0.1f, 0.13f, live ? 0.97f : 1.0f}, true);
  if (live) {
    doc_->Live();
    Label(n, "Title", {20, 16}, {size.x - f.font * 8, f.font * 2}, "Live inspector", f.font * 1.4f);
    // Closing just switches the page off. The chosen node is remembered, and Lay picks it up when
    // the page is opened again.
    ButtonNode(
        n, "Close", {size.x - f.font * 6 - 20, 16}, {f.font * 6, f.font * 2}, "Close",
        [this] { node().SetActive(false); }, f.font);
    feedback_ =
        &Label(n, "Feedback", {20, f.font * 2 + 24}, {size.x - 40, f.font * 2.4f}, "", f.font * 0.75f);
    feedback_->wrap = true;  // a loader's line names the whole path
  } else {
    Label(n, "Title", {20, 16}, {600, 44}, "Settings inspector", 30);
    path_ = &Field(n, "Path", {20, 76}, {420, 48}, "scene or prefab file");
    ButtonNode(n, "Open", {450, 76}, {110, 48}, "Open", [this] { Open(path_->text()); });
    ButtonNode(n, "Exit", {1460, 16}, {120, 48}, "Exit", [this] {
      if (onBack) onBack();
    });
    savePath_ = &Field(n, "SavePath", {600, 76}, {720, 48}, "save to (empty: the file opened)");
    // Does nothing until a file has been opened. An empty save field writes over that file.
    ButtonNode(n, "Save", {1340, 76}, {120, 48}, "Save", [this] {
      if (doc_->file().empty()) return;
      const std::string to = savePath_->text().empty() ? doc_->file() : savePath_->text();
      try {
        doc_->Save(to);
        Feedback("Saved " + to, true);
      } catch (const std::exception& e) {
        Feedback(std::string("Not saved: ") + e.what(), false);
      }
    });
    feedback_ = &Label(n, "Feedback", {600, 132}, {980, 36}, "", 20);
  }
  feedback_->color = saidColor;
  feedback_->SetText(said);
  tree_ = &ScrollList(n, "Tree", f.treeAt, f.treeSize);
  fields_ = &ScrollList(n, "Fields", f.fieldsAt, f.fieldsSize);
  built_ = true;
}

void InspectorPage::Feedback(const std::string& text, bool ok) {
  feedback_->color = ok ? Rgba{0, 1, 1, 1} : Rgba{1, 0.25f, 0.3f, 1};
  feedback_->SetText(text);
}

// On success the tree is drawn for the new file and the settings are cleared, as none of its nodes
// is chosen yet. On failure the loader's message is shown and the result is false.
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

// The node passed in may already be gone, so it is compared by address with the present nodes and
// dropped if it is not among them.
void InspectorPage::Refresh(Node* keep) {
  const std::vector<Node*> nodes = doc_->Nodes();
  if (std::find(nodes.begin(), nodes.end(), keep) == nodes.end()) keep = nullptr;
  selected_ = nullptr;
  // Select redraws the tree just for the running game and a changed choice. The ShowTree after it
  // covers the other cases, such as no node being kept.
  Select(keep);
  ShowTree();
}

bool InspectorPage::Alive(const Node* n) const {
  if (!n) return false;
  const std::vector<Node*> nodes = doc_->Nodes();  // compared by address: nothing gone is read
  return std::find(nodes.begin(), nodes.end(), n) != nodes.end();
}

// Guards the callbacks, which hold a component pointer from when their row was drawn. It is also
// false once another node has been chosen, and the pointer is compared without being read.
bool InspectorPage::Holds(const Component* c) const {
  return Alive(selected_) &&
         std::ranges::any_of(selected_->components(), [c](const auto& k) { return k.get() == c; });
}

// Draws the rows again from the present nodes, top to bottom. The row buttons keep node addresses,
// so a click checks Alive before using one.
void InspectorPage::ShowTree() {
  studio::Clear(*tree_);
  float y = 0;
  const float indent = frame_.font * 0.8f, width = frame_.treeSize.x;
  auto open = [this](const Node& n) {  // on the way to the chosen node
    for (const Node* p = selected_; p; p = p->parent())
      if (p == &n) return true;
    return false;
  };
  std::function<void(Node&, int)> row = [&](Node& n, int depth) {
    if (n.destroyed() || &n == holder_ || &n == &node()) return;
    std::string path;
    // The row is named for its whole path with > between the parts, as in Menu>Buttons>Back, so
    // nodes of the same name under different parents get different row names.
    for (const Node* p = &n; p && p != holder_; p = p->parent())
      path = p->name + (path.empty() ? "" : ">" + path);
    // A file's tree is shown whole; the live scenes only down the chosen node's way.
    const bool expanded = !doc_->live() || open(n);
    const bool more = !n.children().empty();
    const std::string mark = doc_->live() && more ? (expanded ? "- " : "+ ") : "";
    Node& r = studio::ButtonNode(
        *tree_, path, {static_cast<float>(depth) * indent, y},
        {width - static_cast<float>(depth) * indent, frame_.row - 4}, mark + n.name,
        [this, at = &n] {
          // The live game may have let the node go since the row was drawn: then only the tree is new.
          if (Alive(at)) return Select(at);
          selected_ = nullptr;
          ShowTree();
        },
        frame_.font);
    r.Child("Label")->GetComponent<strilka::Text>()->alignment = TextAlign::Left;
    r.Child("Label")->rect.sizeDelta = {-16, 0};
    if (&n == selected_) r.GetComponent<Image>()->color = {0.4f, 0.55f, 0.85f, 1};
    y += frame_.row;
    if (expanded)
      for (const auto& c : n.children())
        row(*c, depth + 1);
  };
  for (Node* top : doc_->Tops())
    row(*top, 0);
  studio::SetRowsHeight(*tree_, y);
}

// Choosing the node already chosen is allowed and rebuilds its fields, which is how ShowChoices
// returns to them. Null leaves the field list empty.
void InspectorPage::Select(Node* n) {
  const bool changed = n != selected_;
  selected_ = n;
  // In the running game the choice decides which branches are open, so selected_ must be set
  // before this redraw.
  if (doc_->live() && changed) ShowTree();
  studio::Clear(*fields_);
  if (!n) return;
  float y = 0;
  const float w = frame_.fieldsSize.x, h = frame_.row - 4, font = frame_.font;
  // A narrow page gives each setting two lines: its name and kind, then its value.
  const bool twoLines = w < 40 * font;
  for (const Setting& s : doc_->Settings(*n)) {
    Node& row = studio::Box(*fields_, s.kind + "." + s.name, {0, y}, {w, twoLines ? 2 * frame_.row - 4 : h});
    studio::Label(row, "Name", {0, 0}, {w * (twoLines ? 0.6f : 0.3f), h}, s.kind + "." + s.name, font);
    studio::Label(row, "About", {w * (twoLines ? 0.6f : 0.3f), 0}, {w * (twoLines ? 0.4f : 0.17f), h},
                  s.about, font * 0.85f, {0.6f, 0.63f, 0.7f, 1});
    const Vec2 at = twoLines ? Vec2{0, frame_.row} : Vec2{w * 0.48f, 0};
    const float valueW = w - at.x - (s.reference ? w * 0.13f : 0);
    InputField& value = studio::Field(row, "Value", at, {valueW, h}, "", font);
    value.characterLimit = 4000;
    value.SetText(s.value);
    value.interactable = s.editable;
    Component* c = s.component;
    const std::string name = s.name;
    value.onEndEdit.Add([this, c, name, &value](const std::string& typed) {
      if (!Holds(c)) return;  // the node changed under the page (the live game goes on)
      const std::string problem = doc_->Set(*c, name, typed);
      if (problem.empty()) {
        Feedback("Set " + name, true);
      } else {
        Feedback(problem, false);
      }
      // The field is filled from the component after a refusal too, so refused text gives way to
      // the value in force, and accepted text to the form it is stored in.
      for (const Setting& now : doc_->Settings(c->node()))
        if (now.component == c && now.name == name) value.SetText(now.value);
    });
    if (s.reference) {
      // A list setting shows as a JSON array, so its leading bracket tells ShowChoices to add to
      // the list rather than replace the value.
      const bool list = s.value.rfind('[', 0) == 0;
      studio::ButtonNode(
          row, "Choose", {w * 0.87f + 8, at.y}, {w * 0.13f - 8, h}, "Choose",
          [this, c, name, list] {
            if (Holds(c)) ShowChoices(c, name, list);
          },
          font * 0.85f);
    }
    y += twoLines ? 2 * frame_.row : frame_.row;
  }
  studio::SetRowsHeight(*fields_, y);
}

// Takes over the field list with one button per accepted node. Cancel and the choices leave
// through Select, which draws the settings again.
void InspectorPage::ShowChoices(Component* c, const std::string& name, bool list) {
  studio::Clear(*fields_);
  const float w = frame_.fieldsSize.x, h = frame_.row - 4, font = frame_.font;
  studio::Label(*fields_, "Title", {0, 0}, {w * 0.7f, h}, (list ? "Add to " : "Choose ") + name, font);
  // The choices may stay open while the game goes on, so the node is checked again before its
  // settings are drawn.
  studio::ButtonNode(
      *fields_, "Cancel", {w * 0.7f, 0}, {w * 0.3f, h}, "Cancel",
      [this] { Select(Alive(selected_) ? selected_ : nullptr); }, font);
  float y = frame_.row;
  for (const std::string& path : doc_->Choices(*c, name)) {
    studio::ButtonNode(
        *fields_, ChoiceName(path), {0, y}, {w, h}, path.empty() ? "(its own node)" : path,
        [this, c, name, list, path] {
          if (!Holds(c)) return Select(nullptr);
          std::string typed = path;
          if (list) {
            // Added to the references already there.
            for (const Setting& now : doc_->Settings(c->node()))
              if (now.component == c && now.name == name) {
                // Parsing is told not to throw: text that is no JSON gives a value that is not an
                // array, and the list then starts empty. Adding ../B to ["../A"] gives
                // ["../A","../B"].
                nlohmann::ordered_json paths = nlohmann::ordered_json::parse(now.value, nullptr, false);
                if (!paths.is_array()) paths = nlohmann::ordered_json::array();
                paths.push_back(path);
                typed = paths.dump();
              }
          }
          // The path was accepted when the list was drawn, but it goes through the full check
          // again, since the nodes may have changed since then.
          const std::string problem = doc_->Set(*c, name, typed);
          problem.empty() ? Feedback("Set " + name, true) : Feedback(problem, false);
          Select(selected_);
        },
        font);
    y += frame_.row;
  }
  studio::SetRowsHeight(*fields_, y);
}

void LiveInspector::Awake() {
  page_ = &studio::Fill(node(), "Page");
  page_->AddComponent<InspectorPage>();
  page_->SetActive(false);
}

void LiveInspector::Update() {
  if (engine().input().KeyPressed(Key::F12)) {
    Toggle();
    // Opening has just laid the page out, so the size check below is not needed in this frame.
    return;
  }
  // The screen turned or the game's canvas rule changed: laid out again, the same node chosen.
  if (page_->activeSelf() &&
      std::abs(node().rect.rect.width - built_.x) + std::abs(node().rect.rect.height - built_.y) > 1)
    Lay();
}

void LiveInspector::Lay() {
  InspectorPage* page = page_->GetComponent<InspectorPage>();
  // Fetched before Build, which clears the page's choice.
  Node* keep = page->selected();
  // The overlay's own units, whatever rule scales the game's canvas.
  engine().LayoutAll();
  const Rect& r = node().rect.rect;
  // Two points one unit apart are turned into pixels, and their distance across is the scale: 0.5
  // when two units make a pixel. The floor of 0.01 in the Build call keeps its division away from
  // zero.
  const Vec2 a = node().rect.localToPixels.Apply({r.x, r.y}),
             b = node().rect.localToPixels.Apply({r.x + 1, r.y});
  built_ = {r.width, r.height};
  page->Build(true, built_, std::max(0.01f, std::abs(b.x - a.x)));
  page->Refresh(keep);
}

// The page is made active before Lay, so the layout pass there runs with the page switched on.
void LiveInspector::Toggle() {
  if (page_->activeSelf()) {
    page_->SetActive(false);
    return;
  }
  page_->SetActive(true);
  Lay();
}

}  // namespace strilka::inspector
