#pragma once

// strilka-studio's pages: the start page (the maker, the generator, a crossword file by its path,
// recent files), the maker's menu and the maker; the studio's own script steps; its component kinds.

#include <string>
#include <vector>

#include "platform/core/node.h"

namespace strilka {
class Driver;
class InputField;
class Text;
namespace inspector {
class InspectorPage;
}  // namespace inspector
namespace Generator {
class GenPanel;
}  // namespace Generator
namespace maker {
class MakerMenu;
class MakerPanel;
}  // namespace maker
}  // namespace strilka

namespace strilka::studio {

class CataloguePage;

class Studio : public Component {
 public:
  Node* start = nullptr;
  maker::MakerMenu* menu = nullptr;
  maker::MakerPanel* maker = nullptr;
  inspector::InspectorPage* inspector = nullptr;
  Generator::GenPanel* generator = nullptr;
  CataloguePage* catalogue = nullptr;
  int recentCount = 8;

  static Studio* Instance();
  static void DeclareProperties(Props<Studio>& p);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ShowStart();
  void ShowMaker();
  // Opens a crossword file anywhere in the maker; false, with the reason on the start page, when it
  // cannot be read.
  bool OpenFile(const std::string& path);
  void ShowGenerator();
  // Opens a crossword file anywhere on the generator workbench; false, with the reason in its feedback
  // line, when it cannot be read.
  bool OpenInGenerator(const std::string& path);
  void ShowCatalogue();
  void ShowInspector();

  // The recent files, newest first (kept in the data folder).
  std::vector<std::string> Recent() const;
  void Remember(const std::string& path);

 private:
  void BuildStart();
  void ShowRecent();
  Node* recentList_ = nullptr;
  Text* note_ = nullptr;
  InputField* path_ = nullptr;
};

// Every studio component kind by the name its scene uses (with the game's, which the studio draws with).
void RegisterStudioComponents();

// The studio's own script steps: "drag X,Y X,Y" on the maker's board (press on the first cell, enter
// each cell on the way, release on the last). True when it knew the step; throws for a wrong one.
bool StudioStep(Driver& driver, const std::string& verb, const std::string& argument);

}  // namespace strilka::studio
