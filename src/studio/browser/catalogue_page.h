#pragma once

// The catalogue browser: a bucket (the bundled content/ or a folder given) as a tree of languages and
// stages; a stage's crosswords each with a small drawing of its board, the workbench's check of it
// (worst first) and how often the language's crosswords use its answers. "Open" puts one in the
// workbench; its Save writes it back into its place and keeps the bucket's stage list and used list in
// step through the steps `catalogue build` writes them with.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/crossword.h"
#include "platform/core/node.h"

namespace strilka {
class InputField;
class Text;
namespace Generator {
class CatalogueTally;
class GenPanel;
}  // namespace Generator
}  // namespace strilka

namespace strilka::studio {

// One file of a stage's folder: its crossword or why it cannot be read.
struct ShelfEntry {
  std::string path, name;
  int number = -1;
  std::optional<Crossword> crossword;
  std::string error;
  // The language's crosswords before it, as `bucket check` counts repeats across the catalogue.
  std::shared_ptr<const Generator::CatalogueTally> before;
  std::optional<std::vector<std::string>> problems;  // none until the check has run
  // Its answers with how many of the language's crosswords use each, most used first.
  std::vector<std::pair<std::string, int>> used;
};

// A stage's files read with what the rows show but the check: damaged files keep their error.
std::vector<ShelfEntry> ReadShelf(const std::string& bucket, Language language, Stage stage);

// The languages and stages that have a folder in the bucket, with their file counts.
std::map<std::pair<Language, Stage>, int> ShelvesOf(const std::string& bucket);

// After a save into the bucket: the used list of its language and, when the counts changed, the stage
// list, written as `catalogue build` writes them. A message for the author.
std::string KeepListsInStep(const std::string& bucket, const std::string& saved);

class CataloguePage : public Component {
 public:
  Generator::GenPanel* generator = nullptr;
  std::function<void()> onBack, onOpen;

  static void DeclareProperties(Props<CataloguePage>& p);
  void Awake() override;
  void Update() override;

  // Shows the bucket (the bundled one when empty).
  void Show(const std::string& bucket = {});
  const std::string& bucket() const { return bucket_; }
  // Waits for the word lists and the gates, then checks the shown stage (script steps).
  void WaitForCheck();

 private:
  void BuildTree();
  void ChooseShelf(Language language, Stage stage);
  void BuildRows();
  void OpenEntry(const ShelfEntry& entry);

  std::string bucket_;
  InputField* folder_ = nullptr;
  Text* note_ = nullptr;
  Text* shownBucket_ = nullptr;
  Text* heading_ = nullptr;
  Node* tree_ = nullptr;
  Node* rows_ = nullptr;
  Node* measure_ = nullptr;
  Word measureWord_;
  std::optional<std::pair<Language, Stage>> shelf_;
  std::vector<ShelfEntry> entries_;
  bool checked_ = false;
};

}  // namespace strilka::studio
