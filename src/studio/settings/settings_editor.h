#pragma once

// The settings inspector: a scene or prefab file opened into a switched-off holder (read, never woken),
// its node tree, and each component's declared settings shown and edited by kind with the loader's own
// checks; saved back through the scene writer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/node.h"

namespace strilka {
class Text;
class InputField;
}  // namespace strilka

namespace strilka::inspector {

// One setting of one component as the inspector shows it.
struct Setting {
  Component* component = nullptr;
  std::string kind, name, value, about;  // value: as the file writes it (JSON)
  bool editable = true;
  bool reference = false;  // a node or component reference: chosen among the file's nodes
};

// The file's tree without an engine page: the tests use it alone.
class Document {
 public:
  explicit Document(Node& holder) : holder_(holder) {}
  // Builds the file under the holder; throws the loader's error (its problems, one a line).
  void Open(const std::string& file);
  // The running program's own scenes instead of a file (the holder's subtree left out); edits apply
  // at once.
  void Live();
  bool live() const { return live_; }
  bool isScene() const { return isScene_; }
  const std::string& file() const { return file_; }
  // The top nodes: the file's, or each loaded scene's root.
  std::vector<Node*> Tops() const;
  // Every node of the file, parents before children.
  std::vector<Node*> Nodes() const;
  std::vector<Setting> Settings(Node& node) const;
  // Sets a setting from the text an author typed (JSON, or plain text for a text setting or one path).
  // Empty when taken; otherwise the loader's message, and the setting keeps its value.
  std::string Set(Component& component, const std::string& name, const std::string& typed);
  // The paths a reference setting may take: every node of the file the loader would accept for it
  // (one with a component of the kind pointed to), relative to the component's node.
  std::vector<std::string> Choices(Component& component, const std::string& name);
  // The file text as the writer writes it.
  std::string Text() const;
  void Save(const std::string& path) const;

 private:
  // Reads a value into a setting as the loader does, references resolved; the problems.
  std::vector<std::string> Read(Component& component, const Schema::Field& f, const Json& value) const;
  Node& holder_;
  std::string file_;
  bool isScene_ = false, live_ = false;
};

// The page: a tree of the nodes, the chosen node's settings, and (for a file) open and save. The
// studio's page is laid out for 1600 × 1000; the game's live page fits the canvas it is given.
class InspectorPage : public Component {
 public:
  static void DeclareProperties(Props<InspectorPage>& p);
  void Awake() override;
  // Lays the page out for a file (the studio) or for the live scenes, over `size` layout units (of
  // `pixelsPerUnit` window pixels: the live page's text is sized for the screen).
  void Build(bool live, Vec2 size, float pixelsPerUnit = 1);
  bool Open(const std::string& file);
  // The live scenes afresh, `keep` chosen when it is still there.
  void Refresh(Node* keep);
  Node* selected() const { return selected_; }
  void Select(Node* node);
  std::function<void()> onBack;

 private:
  void ShowTree();
  // Whether a node is still one of those shown (the live scenes change while the page is open).
  bool Alive(const Node* n) const;
  // Whether a component is still on the chosen node.
  bool Holds(const Component* c) const;
  void ShowChoices(Component* c, const std::string& name, bool list);
  void Feedback(const std::string& text, bool ok);
  struct Frame {
    Vec2 size{1600, 1000};
    Vec2 treeAt{20, 140}, treeSize{540, 850}, fieldsAt{600, 180}, fieldsSize{980, 810};
    float row = 30, font = 18;
  };
  Frame frame_;
  bool built_ = false;
  Node* holder_ = nullptr;
  Node* tree_ = nullptr;
  Node* fields_ = nullptr;
  Node* selected_ = nullptr;
  InputField* path_ = nullptr;
  InputField* savePath_ = nullptr;
  strilka::Text* feedback_ = nullptr;
  std::unique_ptr<Document> doc_;
};

// The game's developer inspector: F12 shows the page over the running game and hides it again.
class LiveInspector : public Component {
 public:
  void Awake() override;
  void Update() override;
  void Toggle();

 private:
  void Lay();
  Node* page_ = nullptr;
  Vec2 built_;
};

}  // namespace strilka::inspector
