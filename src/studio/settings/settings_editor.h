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
  bool editable = true;                  // references are shown, not edited
};

// The file's tree without an engine page: the tests use it alone.
class Document {
 public:
  explicit Document(Node& holder) : holder_(holder) {}
  // Builds the file under the holder; throws the loader's error (its problems, one a line).
  void Open(const std::string& file);
  bool isScene() const { return isScene_; }
  const std::string& file() const { return file_; }
  // Every node of the file, parents before children, as paths from the holder.
  std::vector<Node*> Nodes() const;
  std::vector<Setting> Settings(Node& node) const;
  // Sets a setting from the text an author typed (JSON, or plain text for a text setting). Empty when
  // taken; otherwise the loader's message, and the setting keeps its value.
  std::string Set(Component& component, const std::string& name, const std::string& typed);
  // The file text as the writer writes it.
  std::string Text() const;
  void Save(const std::string& path) const;

 private:
  Node& holder_;
  std::string file_;
  bool isScene_ = false;
};

// The studio's page for it.
class InspectorPage : public Component {
 public:
  static void DeclareProperties(Props<InspectorPage>& p);
  void Awake() override;
  bool Open(const std::string& file);
  void Select(Node* node);
  std::function<void()> onBack;

 private:
  void ShowTree();
  void Feedback(const std::string& text, bool ok);
  Node* holder_ = nullptr;
  Node* tree_ = nullptr;
  Node* fields_ = nullptr;
  InputField* path_ = nullptr;
  InputField* savePath_ = nullptr;
  strilka::Text* feedback_ = nullptr;
  std::unique_ptr<Document> doc_;
};

}  // namespace strilka::inspector
