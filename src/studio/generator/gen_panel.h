#pragma once

// The generator workbench's page: the board drawn from GenManager's data (each cell coloured by its
// colour id, the stage's background behind), the slot rows with their three buttons, and the pattern
// controls. The page only draws and forwards the pointer; the board's rules are GenManager's.

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/cross_id.h"
#include "platform/core/node.h"
#include "tools/generator/layout.h"

namespace strilka {
struct Crossword;
class Hyphenator;
struct Word;
class Text;
class InputField;
}  // namespace strilka

namespace strilka::Generator {

class GenManager;
class PatternManager;
class CrossLook;
class WordFind;
class WordLook;
struct CheckLine;
class BoardFill;
class ClueLexicon;
class CatalogueTally;
struct GateLists;
struct GateContext;
class PictureLexicon;

class GenPanel : public Component {
 public:
  float cellSize = 64, cellSpacing = 4;
  // The colours of the colour ids; cell_Letter_ and bs_ take one per stage: Easy, Normal, Hard, Extra,
  // Custom.
  Rgba cellEmpty{0.2f, 0.23f, 0.3f, 1}, cellQuestion{0.55f, 0.4f, 0.75f, 1},
      cellQuestionSelect{0.75f, 0.5f, 0.95f, 1}, cellSelect{0.3f, 0.6f, 0.95f, 1};
  std::vector<Rgba> cellLetter{{0.62f, 0.86f, 0.62f, 1},
                               {0.62f, 0.78f, 0.95f, 1},
                               {0.95f, 0.78f, 0.55f, 1},
                               {0.95f, 0.6f, 0.6f, 1},
                               {0.85f, 0.85f, 0.85f, 1}};
  std::vector<Rgba> background{{0.12f, 0.2f, 0.14f, 1},
                               {0.12f, 0.16f, 0.24f, 1},
                               {0.24f, 0.18f, 0.1f, 1},
                               {0.24f, 0.11f, 0.12f, 1},
                               {0.16f, 0.16f, 0.16f, 1}};
  std::function<void()> onBack, onCatalogue;
  // A crossword saved, with the path it was written to (the catalogue browser keeps the bucket's lists
  // in step).
  std::function<void(const std::string& path)> onSaved;
  // The crossword's language's other crosswords in the bucket it was opened from (those before it, as
  // `bucket check` counts them): the check names an answer or clue repeated across the catalogue.
  std::shared_ptr<const CatalogueTally> others;

  static GenPanel* Instance();
  static void DeclareProperties(Props<GenPanel>& p);
  GenPanel();
  ~GenPanel() override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  GenManager& board() { return *board_; }
  PatternManager& patterns() { return *patterns_; }
  CrossLook& crossLook() { return *cross_; }
  WordLook& wordLook() { return *look_; }
  // Waits for the word lists, the running search, fill and layout, then shows the result (script
  // steps).
  void WaitForSearch();
  // The crossword file at `path` onto the board (a plain name: of the local crossword folder), with
  // its name and file in the fields; false, with the reason in the feedback line, when it cannot be.
  bool Open(const std::string& path);
  // The feedback line (an error in red, also logged).
  void Feedback(const std::string& text, bool error);
  // Starts reading the word lists, as showing the workbench does.
  void Prepare() { StartLoading(); }
  // The check's lines for a whole crossword (the catalogue browser's rows), its clues measured with a
  // clue cell placed under `measure`; none while the word lists or the gates load.
  std::optional<std::vector<std::string>> CheckOf(const strilka::Crossword& crossword,
                                                  const CatalogueTally* others, Node& measure);
  // A new empty board of a stage's size.
  void SetStage(int stage);
  // The window pixels of a cell's centre (script drags).
  std::optional<Vec2> CellPixels(Vec2i id) const;

 private:
  void BuildBoard();
  void Redraw();
  void RebuildRows();
  void ShowPatterns();
  // The question inspector: the chosen slot's clue, its picture and credits.
  void RebuildQuestion();
  // The question inspector's answer field shows the slot's complete letters, unless it is being typed in.
  void ShowAnswer();
  // Under the clue field: the clue lexicon's clues for the chosen slot's complete answer, ranked, each
  // marked when it does not fit the slot's clue area on a 540 × 960 phone; a tap writes it as the clue.
  void RebuildHints();
  // Each clue drawn with the play board's own clue cell.
  void RebuildClues();
  // The word inspector of the chosen slot, in place of the slot rows: pattern, filters, candidates.
  void RebuildLook();
  // The check panel: the board's problems, each choosing its slot when tapped.
  void RebuildCheck();
  // The running fill's progress, and its result onto the board once it ends.
  void PollFill();
  void StartLoading();
  // The gates of a language for the check; none while they load (the first call starts that).
  const GateLists* GatesOf(Language language);
  // The gates for a crossword named `name` on a board of `boardSize`, clues measured under `measure`;
  // false while its lists load. `plain`: the lists of a board with no catalogue name.
  bool GatesFor(const std::string& name, Vec2i boardSize, Node& measure, const CatalogueTally* others,
                GateLists& plain, GateContext& gates);
  Rgba ColorOf(const std::string& id) const;

  std::unique_ptr<GenManager> board_;
  std::unique_ptr<PatternManager> patterns_;
  std::unique_ptr<CrossLook> cross_;
  std::unique_ptr<WordFind> find_;
  std::unique_ptr<WordLook> look_;
  std::future<void> loading_;
  bool listsReady_ = false;
  Node* lookNode_ = nullptr;
  std::string lookShown_;
  size_t lookOffset_ = 0;
  Node* questionNode_ = nullptr;
  Node* hintsNode_ = nullptr;
  std::string hintsShown_;
  std::vector<ClueLexicon> lexicons_;  // UA, EN, RU, read with the word lists
  std::unique_ptr<Hyphenator> hyphenator_;
  Node* checkNode_ = nullptr;
  Node* checkRows_ = nullptr;
  Text* checkTitle_ = nullptr;
  std::map<Language, std::shared_ptr<GateLists>> gates_;
  std::map<Language, std::shared_ptr<PictureLexicon>> pictures_;
  std::future<std::shared_ptr<GateLists>> gatesLoading_;
  Language gatesLoadingFor_ = Language::NONE;
  std::unique_ptr<BoardFill> fill_;
  std::future<std::optional<Layout>> layout_;
  uint64_t layoutSeed_ = 0;
  Text* fillText_ = nullptr;
  std::string checkShown_;
  std::vector<CheckLine> checkLines_;
  Node* cluesNode_ = nullptr;
  std::string cluesShown_;
  std::vector<strilka::Word> clueWords_;  // what the clue cells point at
  InputField* crossName_ = nullptr;
  InputField* crossFile_ = nullptr;
  const void* questionShown_ = nullptr;
  Node* back_ = nullptr;
  Node* cellsNode_ = nullptr;
  Node* rowsNode_ = nullptr;
  Node* rowList_ = nullptr;
  InputField* answer_ = nullptr;
  Node* patternList_ = nullptr;
  Text* feedback_ = nullptr;
  Text* stageText_ = nullptr;
  Text* overrideText_ = nullptr;
  InputField* patternName_ = nullptr;
  std::vector<Node*> cellNodes_;  // x outer, y inner
  std::vector<Text*> cellLetters_;
  float shown_ = 64;
  std::string rowsShown_;
};

}  // namespace strilka::Generator
