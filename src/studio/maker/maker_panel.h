#pragma once

// The maker's panels: the board drawn from the maker's data (the clue panels with the play board's own
// clue cell), the word list, the file controls, and the maker's menu (New, Load, Edit).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/hyphenation.h"
#include "platform/core/node.h"
#include "studio/maker/maker_board.h"
#include "studio/maker/maker_files.h"

namespace strilka {
class Text;
class InputField;
class CellQ;
class Slider;
}  // namespace strilka

namespace strilka::maker {

class MakerPanel : public Component {
 public:
  float cellSize = 64, cellSpacing = 4;
  std::vector<Rgba> colorNormal{{0.2f, 0.23f, 0.3f, 1}, {0.93f, 0.94f, 0.97f, 1}, {0.55f, 0.4f, 0.75f, 1}};
  std::vector<Rgba> colorOff{{0.14f, 0.16f, 0.2f, 1}, {0.6f, 0.62f, 0.66f, 1}, {0.35f, 0.28f, 0.45f, 1}};
  std::vector<Rgba> colorSelected{{0.3f, 0.6f, 0.95f, 1}, {0.3f, 0.6f, 0.95f, 1}, {0.3f, 0.6f, 0.95f, 1}};
  Rgba colorWrite{0.98f, 0.8f, 0.3f, 1}, colorInput{0.35f, 0.9f, 0.5f, 1};
  // The play screen's board area on a 540 × 960 phone, in its layout units, with its cell spacing and
  // largest cell: where a clue is measured for the "does not fit" mark.
  Vec2 phoneBoardArea{1040, 1680};
  float phoneSpacing = 4, phoneMaxCell = 120;
  bool tempSave = false;
  std::function<void()> onExit;

  static MakerPanel* Instance();
  static void DeclareProperties(Props<MakerPanel>& p);
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  Board board;
  // A new empty board; the file fields emptied.
  void NewBoard(Vec2i size);
  // An opened crossword, with its pictures and where it came from (a name of the local folder or a path).
  void Open(const ListedFile& file, const std::string& fileField);
  // In the menu the board is a preview: the editing controls are hidden.
  void SetPreview(bool preview);
  void Pause();
  void Continue();
  void Exit();
  void Save();
  void SaveTemp();
  // The window pixels of a cell's centre (script drags).
  std::optional<Vec2> CellPixels(Vec2i id) const;
  const std::string& feedback() const;
  // Zoom: the board's scale runs from minBoardScale to maxBoardScale along the slider.
  float minBoardScale = 0, maxBoardScale = 0;
  void InitBoardSlider();
  void OnBoardSlider(float value);
  float boardScale() const;
  // Whether a text clue of `area` cells fits its cell on a 540 × 960 phone at the smallest clue text.
  bool FitsOnPhone(const std::string& content, Vec2i area);

 private:
  void BuildBoard();
  void Redraw();
  void RebuildWords();
  void RebuildClues();
  void ShowToggled();
  void Write(const std::string& path, bool asked);
  void Feedback(const std::string& text, Rgba color);
  const Picture* PictureFor(const WordItem& w);
  std::vector<Picture> Pictures();
  Rgba ColorOf(const Cell& c) const;
  std::string Signature() const;

  Node* boardNode_ = nullptr;
  Node* gridNode_ = nullptr;
  Slider* slider_ = nullptr;
  Node* pause_ = nullptr;
  Node* wordRows_ = nullptr;
  Node* cellsNode_ = nullptr;
  Node* cluesNode_ = nullptr;
  Node* wordsNode_ = nullptr;
  Node* controls_ = nullptr;
  Node* question_ = nullptr;
  Text* questionText_ = nullptr;
  Text* count_ = nullptr;
  Text* feedback_ = nullptr;
  InputField* name_ = nullptr;
  InputField* file_ = nullptr;
  std::vector<Node*> cellNodes_;  // x outer, y inner
  std::vector<Text*> cellLetters_;
  int toggledShown_ = -1;
  std::map<std::pair<std::string, std::pair<int, int>>, bool> fits_;  // measured clues
  std::unique_ptr<Hyphenator> hyphenator_;
  std::string wordsShown_, cluesShown_;
  std::vector<Picture> loaded_;  // the opened file's pictures
  std::map<std::string, std::optional<Picture>> folderPictures_;
  std::vector<strilka::Word> clueWords_;  // what the clue cells point at
  std::string savedPath_;                 // written or opened by this session: no question before overwriting
  std::string pendingPath_;
};

class MakerMenu : public Component {
 public:
  Vec2 minSize{4, 4}, maxSize{16, 16};
  bool useTempSave = true;
  MakerPanel* maker = nullptr;
  std::function<void()> onBack;

  static MakerMenu* Instance();
  static void DeclareProperties(Props<MakerMenu>& p);
  void Awake() override;
  void OnDestroy() override;

  Vec2i sizeNew{6, 6};
  void Show();
  void Back();
  void New();
  void Load();
  void Create();
  void Edit();
  void ChangeSize_Horizontal(int delt);
  void ChangeSize_Vertical(int delt);

 private:
  void UpdateGridNew();
  void CrosswordShow(size_t index);

  Node* main_ = nullptr;
  Node* newScreen_ = nullptr;
  Node* loadScreen_ = nullptr;
  Node* list_ = nullptr;  // the rows of the scrolled file list
  Node* edit_ = nullptr;
  Text* textH_ = nullptr;
  Text* textV_ = nullptr;
  std::vector<ListedFile> files_;
  std::optional<size_t> chosen_;
  bool canShow_ = false;
};

}  // namespace strilka::maker
