/*
 * Builds and runs the crossword workbench: a board of cells, slot and word lists, a clue editor, a
 * check list and the buttons that drive them. Awake makes the widgets and wires their callbacks;
 * after that Update polls the background work once a frame and ends in Redraw. Word lists, gate
 * lists, layouts and fills are made on other threads and handed over through futures or polled
 * objects, so widgets are touched from the main thread. Redraw compares text signatures of the
 * board with the last ones shown and rebuilds just the parts that changed. The word lists must be
 * loaded before searches, fills, suggestions or checks give a result.
 */
#include "studio/generator/gen_panel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "gameplay/hyphenation.h"
#include "model/loader.h"
#include "model/res_helper.h"
#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/core/engine.h"
#include "platform/ui/input_field.h"
#include "platform/ui/widgets.h"
#include "runtime/containers.h"
#include "studio/clue_cell.h"
#include "studio/generator/gen_board.h"
#include "studio/generator/gen_check.h"
#include "studio/generator/gen_cross.h"
#include "studio/generator/gen_fill.h"
#include "studio/generator/gen_look.h"
#include "studio/generator/gen_patterns.h"
#include "studio/generator/gen_preview.h"
#include "studio/studio_ui.h"
#include "tools/generator/clues.h"
#include "tools/generator/crossword_maker.h"
#include "tools/generator/gates.h"
#include "tools/generator/layout.h"
#include "tools/generator/pattern.h"
#include "tools/generator/word_find.h"

namespace strilka::Generator {

namespace {

GenPanel* panelInstance = nullptr;

// The cells and the clue areas are laid in two boxes of this same place and size, so a clue cell
// covers the board cells it stands for.
constexpr Vec2 kBoardAt{440, 20}, kBoardArea{640, 960};
const Rgba kRed{1, 0.45f, 0.4f, 1}, kCyan{0, 1, 1, 1};

// A workbench cell reports its pointer to the board.
class GenCellInput : public Component, public PointerHandler {
 public:
  // Set by BuildBoard right after the component is added; the handlers below use it unchecked. The
  // manager stays the same object when the stage changes, so the pointer holds for the panel's
  // life.
  GenManager* board = nullptr;
  Vec2i id;
  // Enter is asked for beside Down and Up, so that a drag tells the board about the cells it runs
  // over and not just where it began and ended.
  unsigned PointerEvents() const override { return kPointerDown | kPointerUp | kPointerEnter; }
  void OnPointerDown(PointerEvent&) override { board->OnPoint(PointType::Down, id); }
  void OnPointerEnter(PointerEvent&) override { board->OnPoint(PointType::Enter, id); }
  void OnPointerUp(PointerEvent&) override { board->OnPoint(PointType::Up, id); }
};

// Index of a stage in the per-stage colour lists. The custom stage has the fifth entry whatever
// its enum value; the others use their own value. Callers still compare the index with the list's
// size.
size_t StageSlot(GenStage s) {
  return s == GenStage::Custom ? 4 : static_cast<size_t>(s);
}

}  // namespace

// Null until a panel's Awake has run and again after that panel is destroyed, so callers must test
// it.
GenPanel* GenPanel::Instance() {
  return panelInstance;
}

// The pattern and crossword helpers take a reference to the board, so board_ has to be declared
// before them in the class: members are initialised in declaration order, not in the order written
// here.
GenPanel::GenPanel()
    : board_(std::make_unique<GenManager>(GenStage::Normal, Vec2i{})),
      patterns_(std::make_unique<PatternManager>(*board_)),
      cross_(std::make_unique<CrossLook>(*board_)),
      find_(std::make_unique<WordFind>()),
      look_(std::make_unique<WordLook>()),
      lexicons_(3),
      hyphenator_(std::make_unique<Hyphenator>()),
      fill_(std::make_unique<BoardFill>()) {}

// The loading task writes through raw pointers to find_ and lexicons_, and a search reads the
// lists, so both must have ended before the members go. The layout task holds copies of its input.
GenPanel::~GenPanel() {
  if (layout_.valid()) layout_.wait();
  fill_.reset();  // cancelled and waited for: it reads the word lists
  if (loading_.valid()) loading_.wait();
  look_->Wait();
}

void GenPanel::DeclareProperties(Props<GenPanel>& p) {
  p.Base<Component>();
  p.Add("cellSize", &GenPanel::cellSize, Range{16, 200});
  p.Add("cellSpacing", &GenPanel::cellSpacing, Range{0, 40});
  p.Add("cell_Empty", &GenPanel::cellEmpty);
  p.Add("cell_Question", &GenPanel::cellQuestion);
  p.Add("cell_Question_Select", &GenPanel::cellQuestionSelect);
  p.Add("cell_Select", &GenPanel::cellSelect);
  p.Add("cell_Letter", &GenPanel::cellLetter);
  p.Add("bs", &GenPanel::background);
}

// The error and info callbacks are set before the pattern file is read, so what it reports reaches
// the feedback line. BuildBoard runs near the end because its Redraw uses the nodes and fields
// made above it, the crossword name field among them.
void GenPanel::Awake() {
  panelInstance = this;
  using namespace studio;
  Node& n = node();
  board_->onError = [this](const std::string& e) { Feedback(e, true); };
  patterns_->onError = [this](const std::string& e) { Feedback(e, true); };
  patterns_->onInfo = [this](const std::string& e) { Feedback(e, false); };
  cross_->onError = [this](const std::string& e) { Feedback(e, true); };
  cross_->onInfo = [this](const std::string& e) { Feedback(e, false); };
  // The colour here is a start value; BuildBoard, at the end of Awake, sets the picture and colour
  // of the board's stage.
  back_ = &Panel(n, "Background", {420, 0}, {680, 1000}, background[1]);
  cellsNode_ = &Box(n, "Board", kBoardAt, kBoardArea);
  cluesNode_ = &Box(n, "Clues", kBoardAt, kBoardArea);
  lookNode_ = &Box(n, "Look", {1100, 20}, {480, 520});
  look_->onError = [this](const std::string& e) { Feedback(e, true); };
  // The page offset belongs to the old slot's candidates, so it goes back to the first page before
  // the inspector takes the new slot.
  board_->onChoose = [this](const GenWord* w) {
    lookOffset_ = 0;
    look_->SetWord(w);
  };
  rowsNode_ = &Box(n, "Words", {1100, 20}, {480, 520});
  rowList_ = &ScrollList(*rowsNode_, "List", {0, 0}, {480, 520});
  Node& controls = Panel(n, "Controls", {0, 0}, {420, 1000}, {0.11f, 0.13f, 0.17f, 1});
  Label(controls, "Title", {20, 16}, {380, 44}, "Generator", 30);
  stageText_ = &Label(controls, "Stage", {20, 64}, {380, 32}, "", 20, {0.65f, 0.68f, 0.75f, 1});
  const char* stages[] = {"Easy", "Normal", "Hard", "Extra"};
  for (int i = 0; i < 4; ++i)
    ButtonNode(
        controls, stages[i], {20.f + 96.f * static_cast<float>(i), 104}, {88, 44}, stages[i],
        [this, i] { SetStage(i); }, 18);
  ButtonNode(
      controls, "Clear", {20, 160}, {88, 48}, "Clear",
      [this] {
        board_->WordClearAll();
        board_->ResetFill();
        board_->RefreshCells();
      },
      18);
  // Fill: every open slot from the word lists of the word inspector's filter, off the main thread; the
  // same button cancels a running fill, and "Undo" takes the fill back.
  Node& fillButton = ButtonNode(
      controls, "Fill", {116, 160}, {88, 48}, "Fill",
      [this] {
        // One button with three cases, tested in this order. The loader thread writes the word
        // lists until listsReady_ is set, so a fill that reads them may not start earlier.
        if (fill_->state() == BoardFill::State::Running) {
          fill_->Cancel();
        } else if (!listsReady_) {
          Feedback("[Fill] the word lists are still loading", true);
        } else if (!fill_->Start(*board_, *find_, look_->filter)) {
          Feedback("[Fill] no open slot with a clue area to fill", true);
        }
      },
      18);
  // Kept because PollFill changes the caption between "Fill" and "Cancel".
  fillText_ = fillButton.Child("Label")->GetComponent<Text>();
  ButtonNode(
      controls, "UndoFill", {212, 160}, {88, 48}, "Undo",
      [this] {
        if (fill_->Undo(*board_))
          Feedback("[Fill] undone", false);
        else
          Feedback("[Fill] nothing to undo", true);
      },
      18);
  ButtonNode(
      controls, "Exit", {308, 160}, {92, 48}, "Exit",
      [this] {
        if (onBack) onBack();
      },
      18);
  feedback_ = &Label(controls, "Feedback", {20, 216}, {380, 70}, "", 18);
  feedback_->wrap = true;
  Label(controls, "CrossLabel", {20, 292}, {380, 30}, "Crossword", 22);
  crossName_ = &Field(controls, "CrossName", {20, 326}, {380, 44}, "Crossword name", 20);
  crossFile_ =
      &Field(controls, "CrossFile", {20, 378}, {380, 44}, "File name, or a path to a .bytes file", 20);
  ButtonNode(controls, "OpenCross", {20, 430}, {120, 44}, "Open", [this] {
    others.reset();  // a file of no bucket the browser knows
    Open(crossFile_->text());
  });
  ButtonNode(controls, "SaveCross", {150, 430}, {120, 44}, "Save", [this] {
    cross_->SavePath = crossFile_->text();
    cross_->CrossName = crossName_->text();
    // The listener hears of a save only when Save returned true; a refused save leaves its list as
    // it was.
    if (cross_->Save() && onSaved) onSaved(cross_->SavePath);
  });
  // The page and its solution page, beside the file Save writes.
  ButtonNode(controls, "PrintCross", {280, 430}, {120, 44}, "Print", [this] {
    cross_->SavePath = crossFile_->text();
    cross_->CrossName = crossName_->text();
    cross_->Print(Source::Assets() + "/fonts");
  });
  Label(controls, "PatternLabel", {20, 490}, {380, 30}, "Pattern", 22);
  patternName_ = &Field(controls, "PatternName", {20, 524}, {380, 44}, "Pattern name", 20);
  ButtonNode(
      controls, "SavePattern", {20, 576}, {120, 44}, "Save pattern",
      [this] {
        patterns_->Name = patternName_->text();
        if (patterns_->Add()) ShowPatterns();
      },
      16);
  ButtonNode(controls, "LoadPattern", {150, 576}, {120, 44}, "Lay", [this] {
    patterns_->Name = patternName_->text();
    patterns_->Load();
  });
  Node& over = ButtonNode(
      controls, "Override", {280, 576}, {120, 44}, "",
      [this] {
        patterns_->CanOverride = !patterns_->CanOverride;
        overrideText_->SetText(patterns_->CanOverride ? "Override" : "Keep");
      },
      18);
  overrideText_ = over.Child("Label")->GetComponent<Text>();
  overrideText_->SetText("Keep");
  patternList_ = &Box(controls, "Patterns", {20, 628}, {380, 156});
  // Drops the chosen slot: the next drag makes a new slot again.
  ButtonNode(controls, "Back", {20, 792}, {120, 44}, "Back", [this] { board_->ClickBack(); });
  // A generated layout of the stage's board to start from, made off the main thread (an Extra board
  // takes a while); each tap a new seed. It replaces the board's slots, as "Lay" does.
  ButtonNode(controls, "MakeLayout", {150, 792}, {120, 44}, "Layout", [this] {
    // One layout at a time: the future stays valid until Update takes its result, and further taps
    // do nothing until then.
    if (layout_.valid()) return;
    const Vec2i size = board_->boardSize();
    const GenStage stage = board_->stage();
    // A custom board has no rules of its own and takes the defaults. For the others the cast
    // relies on both stage enums numbering the stages alike.
    const LayoutRules rules =
        stage == GenStage::Custom ? LayoutRules{} : LayoutRulesFor(static_cast<Stage>(stage));
    const uint64_t seed = ++layoutSeed_;
    // Size, seed and rules are captured by value, so the worker touches nothing of the panel or
    // the board; the result is laid by Update on the main thread.
    layout_ = std::async(std::launch::async, [size, seed, rules] { return MakeLayout(size, seed, rules); });
    Feedback("[Layout] making a layout", false);
  });
  ButtonNode(controls, "Preview", {280, 792}, {120, 44}, "Preview", [] {
    if (GenPreview* preview = GenPreview::Instance()) preview->Open();
  });
  ButtonNode(controls, "Catalogue", {20, 844}, {380, 44}, "Catalogue", [this] {
    if (onCatalogue) onCatalogue();
  });
  Text& help = Label(controls, "Help", {20, 896}, {380, 100},
                     "Drag a slot's cells across or down; tap its row, then drag its clue area over free "
                     "cells and write its clue below the rows. Back drops the chosen slot.",
                     18, {0.65f, 0.68f, 0.75f, 1});
  help.wrap = true;
  help.alignment = TextAlign::TopLeft;
  help.autoSize = true;
  help.autoSizeMin = 12;
  help.autoSizeMax = 18;
  questionNode_ = &Box(n, "Question", {1100, 552}, {480, 440});
  checkNode_ = &Box(n, "Check", {1100, 552}, {480, 440});
  Panel(*checkNode_, "Panel", {0, 0}, {480, 440}, {0.15f, 0.17f, 0.22f, 1});
  checkTitle_ = &Label(*checkNode_, "Title", {12, 6}, {456, 34}, "", 22);
  checkTitle_->alignment = TextAlign::Left;
  // Made once: a change of the board keeps the list where the author scrolled it.
  checkRows_ = &ScrollList(*checkNode_, "List", {12, 46}, {456, 386});
  // Read before ShowPatterns below, which lists the names the pattern manager holds.
  patterns_->LoadFile();
  BuildBoard();
  ShowPatterns();
}

void GenPanel::OnDestroy() {
  // A panel that woke later may have taken the instance over; destroying the older one must not
  // clear it.
  if (panelInstance == this) panelInstance = nullptr;
}

// Fills `gates` for a check and returns false while a catalogue crossword's lists are still
// loading. The result points into `plain` and refers to `measure`, so both must outlive each use
// of `gates`. A board whose name holds no catalogue id is ready at once, since it uses `plain`.
bool GenPanel::GatesFor(const std::string& name, Vec2i boardSize, Node& measure, const CatalogueTally* tally,
                        GateLists& plain, GateContext& gates) {
  // A catalogue crossword's name says its language; a board without one is checked in the word
  // inspector's.
  const std::optional<CrossId> id = CrossIdFromFileName(name);
  const Language language = id ? id->Language : look_->filter.language;
  // The catalogue's word gates (blocklist, dictionary, rare and familiar words) for a catalogue
  // crossword; any other board keeps the gates that need no list.
  plain.language = language;
  const GateLists* lists = id ? GatesOf(language) : &plain;
  if (!lists) return false;
  auto& pictures = pictures_[language];
  // The lexicon is stored before it is loaded, so a failed load leaves an entry behind and is not
  // tried, or logged, again at each check.
  if (!pictures) {
    pictures = std::make_shared<PictureLexicon>();
    try {
      pictures->Load(std::string(STRILKA_WORDS_DIR) + "/content-src/pictures", static_cast<int>(language));
    } catch (const std::exception& e) {
      Log::W(std::string("[Check] ") + e.what());  // no drawing is then any answer's own
    }
  }
  gates.lists = lists;
  // The bundled drawings are a catalogue crossword's; another board's picture names its answer in its
  // credits.
  gates.pictures = id ? pictures.get() : nullptr;
  gates.others = tally;
  // As the maker's "!" mark measures: the play board's own clue cell on a 540 × 960 phone.
  gates.clueFits = [this, language, boardSize, &measure](const std::string& clue, Vec2i area) {
    // With nothing to measure by, the answer is missing and counts as fitting, so no clue is
    // reported on a guess.
    return studio::ClueFitsOnPhone(measure, *hyphenator_, language, boardSize, clue, area).value_or(true);
  };
  return true;
}

// Checks a crossword that need not be on the board. It gives nullopt, not an empty list, while the
// word lists or gates are loading, so the caller can tell "not ready" from "no problems" and ask
// again. The calls made here start both loads, but Update has to run for them to be taken.
std::optional<std::vector<std::string>> GenPanel::CheckOf(const strilka::Crossword& crossword,
                                                          const CatalogueTally* tally, Node& measure) {
  StartLoading();
  GateLists plain;
  GateContext gates;
  if (!GatesFor(crossword.name, crossword.size, measure, tally, plain, gates) || !listsReady_)
    return std::nullopt;
  return CheckCrosswordLines(crossword, *find_, look_->filter.type, &gates);
}

// Loads the file into the board and rebuilds the view, since the new board may have another size.
// On failure it returns early and the view stays, though the path field already shows the new
// path. It leaves `others` alone; who calls it decides which tally the check compares with.
bool GenPanel::Open(const std::string& path) {
  cross_->LoadPath = path;
  crossFile_->SetText(path);
  if (!cross_->Load()) return false;
  crossName_->SetText(cross_->CrossName);
  BuildBoard();
  ShowPatterns();
  Feedback("Opened [" + cross_->CrossName + "]", false);
  return true;
}

// Returns the cached lists of a language, or null while they load. One load runs at a time: a
// second language asked for meanwhile also gets null and starts nothing. When Update stores the
// finished lists the size of gates_ changes, which alters the check's signature, so RebuildCheck
// runs and asks again.
const GateLists* GenPanel::GatesOf(Language language) {
  if (auto it = gates_.find(language); it != gates_.end()) return it->second.get();
  if (!gatesLoading_.valid()) {
    // The future carries no language, so it is remembered here as the key under which Update
    // stores the result.
    gatesLoadingFor_ = language;
    // The Ukrainian dictionary alone is a million and a half forms: read off the main thread.
    gatesLoading_ = std::async(std::launch::async, [language] {
      try {
        return std::make_shared<GateLists>(LoadGateLists(language, STRILKA_WORDS_DIR));
      } catch (const std::exception& e) {
        Log::W(std::string("[Check] ") + e.what());
        auto none = std::make_shared<GateLists>();  // the gates that need no list still apply
        none->language = language;
        return none;
      }
    });
  }
  return nullptr;
}

// Used by the stage buttons with 0 to 3. The cell nodes are indexed by the board's size, so
// BuildBoard must follow Init before the next Redraw.
void GenPanel::SetStage(int stage) {
  board_->Init(static_cast<GenStage>(stage), BoardSizeOf(static_cast<GenStage>(stage), {}));
  BuildBoard();
  ShowPatterns();
}

// Errors go to the log as well, even before the label exists; other messages are only shown.
void GenPanel::Feedback(const std::string& text, bool error) {
  if (error) Log::W(text);
  if (!feedback_) return;
  feedback_->color = error ? kRed : kCyan;
  feedback_->SetText(text);
}

// Maps a colour id of a cell or a slot row to its colour. An id that matches none of the four
// names is drawn in the stage's letter colour, and white stands in when the list has no entry for
// the stage.
Rgba GenPanel::ColorOf(const std::string& id) const {
  if (id == "cell_Empty") return cellEmpty;
  if (id == "cell_Question") return cellQuestion;
  if (id == "cell_Question_Select") return cellQuestionSelect;
  if (id == "cell_Select") return cellSelect;
  const size_t i = StageSlot(board_->stage());
  return i < cellLetter.size() ? cellLetter[i] : Rgba{1, 1, 1, 1};
}

// Makes the cell nodes anew for the board's present size and then redraws. Nodes are added column
// by column, x outside and y inside, and Redraw and CellPixels count on that order.
void GenPanel::BuildBoard() {
  studio::Clear(*cellsNode_);
  cellNodes_.clear();
  cellLetters_.clear();
  const Vec2i size = board_->boardSize();
  // n cells and n - 1 gaps must fit the area, so a side is at most (area + gap) / n - gap, and
  // cellSize is the upper limit. With a gap of 4 on 10 by 15 cells, width allows 60.4 and height
  // about 60.3, so cells are 60: the column takes 15 * 60 + 14 * 4 = 956 of 960.
  shown_ =
      std::floor(std::min({cellSize, (kBoardArea.x + cellSpacing) / static_cast<float>(size.x) - cellSpacing,
                           (kBoardArea.y + cellSpacing) / static_cast<float>(size.y) - cellSpacing}));
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y) {
      Text* letter = nullptr;
      Node& c = studio::BoardCell(*cellsNode_, {x, y}, shown_, cellSpacing, cellEmpty, letter);
      auto& in = c.AddComponent<GenCellInput>();
      in.board = board_.get();
      in.id = {x, y};
      cellNodes_.push_back(&c);
      cellLetters_.push_back(letter);
    }
  const size_t bs = StageSlot(board_->stage());
  // The stage's picture "bs_<stage>", tinted by the stage's `bs` colour (the colour alone without it).
  Image* back = back_->GetComponent<Image>();
  back->sprite = std::string("bs_") + GenStageName(board_->stage());
  back->color = bs < background.size() ? background[bs] : Rgba{0, 0, 0, 1};
  stageText_->SetText(std::string(GenStageName(board_->stage())) + ", " + std::to_string(size.x) + " × " +
                      std::to_string(size.y));
  // A value no signature takes, so both lists are rebuilt by the Redraw below. An empty string
  // would not do: a board without slots has an empty signature, and the old rows would stay.
  rowsShown_ = cluesShown_ = "\x01";
  Redraw();
}

// Gives nullopt off the board. The index follows BuildBoard's order: on a board 15 cells high,
// cell (2, 3) is node 2 * 15 + 3 = 33.
std::optional<Vec2> GenPanel::CellPixels(Vec2i id) const {
  if (!board_->OnBoard(id)) return std::nullopt;
  return studio::CentrePixels(*cellNodes_[static_cast<size_t>(id.x * board_->boardSize().y + id.y)]);
}

void GenPanel::StartLoading() {
  // Cheap to call each frame. The future is valid while the load runs, and listsReady_ takes over
  // once Update has emptied it, so the lists are read once.
  if (loading_.valid() || listsReady_) return;
  // The lists are large: read off the main thread, the first time the workbench is shown.
  WordFind* find = find_.get();
  std::vector<ClueLexicon>* lexicons = &lexicons_;
  // The data folder's own word lists when it has any, else those the catalogue is made with (an empty
  // folder would make every answer "not in the word list").
  bool own = false;
  // One file found among the nine (three languages by three kinds) is enough to keep the data
  // folder for all of them; the two folders are not mixed.
  for (Language l : {Language::UA, Language::EN, Language::RU})
    for (const char* kind : {"base", "noun", "most"})
      own |= std::filesystem::exists(Loader::ContentRoot() + WordFind::FileName(l, kind));
  if (!own) find->folder = STRILKA_WORDS_DIR;
  loading_ = std::async(std::launch::async, [find, lexicons] {
    for (Language l : {Language::UA, Language::EN, Language::RU}) {
      find->Load(l);
      // The data folder's own lexicon when it has one, else the one the catalogue is made with.
      const std::string name = std::string(LanguageName(l)) + ".tsv";
      std::string path = Loader::ContentRoot() + "Clues/" + name;
      if (!std::filesystem::exists(path))
        path = std::string(STRILKA_WORDS_DIR) + "/content-src/clues/" + name;
      // Language values count from 1 here, so value 1 goes to entry 0. The vector was sized to 3
      // in the constructor, so the worker never resizes it.
      ClueLexicon& lexicon = (*lexicons)[static_cast<size_t>(l) - 1];
      // A lexicon that cannot be read is logged and skipped; the exception must not leave the
      // task, or loading_.get() would throw it in Update.
      try {
        lexicon.Load(path);
      } catch (const std::exception& e) {
        Log::W(std::string("[Clues] ") + e.what());
      }
    }
  });
}

// Blocks until the background work has been taken in. An Update follows each wait because it is
// what collects a result and may start the next job: the lists have to be in before a search can
// run, and a redraw may ask for gate lists, which is why those are waited for last.
void GenPanel::WaitForSearch() {
  StartLoading();
  if (loading_.valid()) loading_.wait();
  Update();
  if (layout_.valid()) layout_.wait();
  Update();
  fill_->Wait();
  Update();
  look_->Wait();
  Update();
  if (gatesLoading_.valid()) gatesLoading_.wait();
  Update();
}

// Collects what the workers finished, without blocking, and redraws last so that the results show
// in the same frame. A zero wait asks whether a future is ready, and get() then empties it, so
// each result is handled once.
void GenPanel::Update() {
  StartLoading();
  if (loading_.valid() && loading_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    loading_.get();
    listsReady_ = true;
    look_->Init(*board_, *find_);
    // A slot may have been chosen while the lists were loading; it is set again now that the
    // inspector has lists to search.
    look_->SetWord(board_->selectedWord());
  }
  if (gatesLoading_.valid() && gatesLoading_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
    gates_[gatesLoadingFor_] = gatesLoading_.get();
  look_->Poll();
  PollFill();
  if (layout_.valid() && layout_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    // An empty result means that this seed led to no layout. The success line is written only if
    // the board took the pattern.
    const std::optional<Layout> made = layout_.get();
    if (!made) {
      Feedback("[Layout] no layout found; tap again for another seed", true);
    } else if (board_->SetPattern(PatternOf(*made, ""))) {
      Feedback("[Layout] " + std::to_string(made->slots.size()) + " slots laid", false);
    }
  }
  Redraw();
}

// Reports a fill's progress and its end. The state is read before Poll as well as after, so the
// end is seen as a change from Running and announced once; in later frames the earlier state is no
// longer Running and the message is left to others.
void GenPanel::PollFill() {
  const BoardFill::State before = fill_->state();
  const BoardFill::State now = fill_->Poll(*board_);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", fill_->Seconds());
  if (now == BoardFill::State::Running) {
    Feedback("[Fill] filling: " + std::string(seconds) + ", " + std::to_string(fill_->Attempts()) +
                 " attempts; the button cancels",
             false);
  } else if (before == BoardFill::State::Running) {
    if (now == BoardFill::State::Filled) Feedback("[Fill] filled in " + std::string(seconds), false);
    if (now == BoardFill::State::NotFound) Feedback("[Fill] no fill found in " + std::string(seconds), true);
    if (now == BoardFill::State::Cancelled) Feedback("[Fill] cancelled", false);
  }
  if (fillText_) fillText_->SetText(now == BoardFill::State::Running ? "Cancel" : "Fill");
}

// Brings the view in line with the board. Cells are updated in place each frame; the lists and
// inspectors are rebuilt only when their signature changes, which spares the work and keeps input
// fields alive while the author types.
void GenPanel::Redraw() {
  const Vec2i size = board_->boardSize();
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y) {
      const size_t i = static_cast<size_t>(x * size.y + y);
      const GenCell& c = board_->Cell({x, y});
      cellNodes_[i]->GetComponent<Image>()->color = ColorOf(c.ColorId(board_->stage()));
      cellLetters_[i]->SetText(c.Value == u' ' ? std::string() : text::Utf16ToUtf8(c.Value));
    }
  // One entry per slot: its letters, "*" when chosen, "Q" when it has a clue area, then ";". A
  // chosen slot CAT with an area gives "CAT*Q;". A new thing shown in a row must enter this text,
  // or the row will not follow it.
  std::string rows;
  for (const auto& w : board_->Words())
    rows += text::Utf16ToUtf8(board_->WordText(*w)) + (w->Selected ? "*" : "") +
            (w->HasQuestion() ? "Q" : "") + ";";
  if (rows != rowsShown_) {
    rowsShown_ = rows;
    RebuildRows();
  }
  // Compared by slot and not by content, so editing a clue leaves the fields standing and the
  // cursor in place.
  if (questionShown_ != board_->selectedWord()) RebuildQuestion();
  ShowAnswer();  // letters applied from the word inspector, or cleared there
  rowsNode_->SetActive(!board_->selectedWord());
  lookNode_->SetActive(board_->selectedWord());
  if (board_->selectedWord()) {
    // Holds what the inspector shows, the page offset, filter and search state included, so a
    // button that changes one of them needs no rebuild call of its own.
    std::string sig = text::Utf16ToUtf8(look_->value + u"|" + look_->look + u"|" + look_->templ) +
                      std::to_string(look_->selecting()) + std::to_string(look_->FindResult().size()) + "|" +
                      std::to_string(lookOffset_) + std::to_string(static_cast<int>(look_->filter.type)) +
                      std::to_string(static_cast<int>(look_->filter.language)) +
                      std::to_string(look_->filter.wasUsed.y) + std::to_string(listsReady_);
    if (sig != lookShown_) {
      lookShown_ = sig;
      RebuildLook();
    }
  }
  // Covers what a clue cell depends on: text, picture, area, first answer cell, length and
  // selection. Control characters part the fields and slots, as printable ones could occur in a
  // clue.
  std::string clues;
  for (const auto& w : board_->Words()) {
    clues += w->qInfo.Content() + "\x1f" + w->lastImName + (w->lastIm ? "+" : "-");
    for (const Vec2i& p : w->CellsQPos)
      clues += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
    if (!w->CellsPos.empty())
      clues += std::to_string(w->CellsPos[0].x) + "," + std::to_string(w->CellsPos[0].y);
    clues += std::to_string(w->CellsPos.size()) + (w->Selected ? "*" : "") + "\x1e";
  }
  if (clues != cluesShown_) {
    cluesShown_ = clues;
    // Done before the check and the suggestions below, since both measure clues in the cells that
    // this places.
    RebuildClues();
  }
  // The check follows every change of letters, clues, areas and name, in the question inspector's place
  // while no slot is chosen.
  const std::string check = rows + clues + "\x1d" + crossName_->text() + std::to_string(listsReady_) +
                            std::to_string(gates_.size()) +
                            std::to_string(static_cast<int>(look_->filter.type)) +
                            std::to_string(static_cast<int>(look_->filter.language)) +
                            std::to_string(reinterpret_cast<uintptr_t>(others.get()));
  // The tally enters the signature by its address, not its contents; the sizes of the loaded lists
  // let the check run again when a load ends.
  if (check != checkShown_) {
    checkShown_ = check;
    RebuildCheck();
  }
  checkNode_->SetActive(!board_->selectedWord());
  if (const GenWord* w = board_->selectedWord(); w && hintsNode_) {
    // Not while the author types a clue: only the answer, the clue area, the language and whether a clue
    // cell is placed to measure with (its font is the measure) change the suggestions.
    std::string hints = std::to_string(reinterpret_cast<uintptr_t>(w)) + "|" +
                        text::Utf16ToUtf8(board_->WordText(*w)) + "|" +
                        std::to_string(static_cast<int>(look_->filter.language)) +
                        std::to_string(listsReady_) + std::to_string(clueWords_.empty()) + "|";
    for (const Vec2i& p : w->CellsQPos)
      hints += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
    if (hints != hintsShown_) {
      hintsShown_ = hints;
      RebuildHints();
    }
  }
}

// Shows up to five ranked clues for the chosen slot, or one note saying why there are none. It
// needs hintsNode_, which exists only while a text clue is being edited; Redraw tests that before
// calling.
void GenPanel::RebuildHints() {
  using namespace studio;
  Clear(*hintsNode_);
  GenWord* w = board_->selectedWord();
  if (!w) return;
  auto line = [this](const std::string& text) {
    Label(*hintsNode_, "Note", {12, 2}, {456, 30}, text, 17, {0.65f, 0.68f, 0.75f, 1}).alignment =
        TextAlign::Left;
  };
  if (!listsReady_) return line("Clue suggestions: the lexicon is loading");
  if (!board_->IsValueSetted(*w)) return line("Clue suggestions once the answer is complete");
  const std::u16string answer = board_->WordText(*w);
  const Language language = look_->filter.language;
  // A language value of 0 would wrap to a huge index here; the size test below then gives an empty
  // list instead of reading past the end.
  const size_t slot = static_cast<size_t>(language) - 1;
  const std::vector<ClueEntry> ranked =
      slot < lexicons_.size() ? RankedClues(lexicons_[slot], answer) : std::vector<ClueEntry>{};
  if (ranked.empty())
    return line("No clue for " + text::Utf16ToUtf8(answer) + " in the " +
                std::string(LanguageName(language)) + " lexicon");
  line("Clue suggestions for " + text::Utf16ToUtf8(answer));
  const std::optional<Vec2i> area =
      w->HasQuestion() ? std::optional<Vec2i>(GetCrossQuestion(*w, nullptr).size) : std::nullopt;
  constexpr size_t kRows = 5;
  bool unfit = false;
  for (size_t i = 0; i < kRows && i < ranked.size(); ++i) {
    const ClueEntry& clue = ranked[i];
    // Rows are 40 high and 44 apart under the title: the fifth starts at 36 + 4 * 44 = 212 and
    // ends at 252, which leaves room for the note at 260.
    const float y = 36 + 44 * static_cast<float>(i);
    // No area, or nothing placed to measure with yet: no mark.
    const bool fits =
        !area || ClueFitsOnPhone(*cluesNode_, *hyphenator_, language, board_->boardSize(), clue.text, *area)
                     .value_or(true);
    if (!fits) {
      unfit = true;
      Label(*hintsNode_, "Unfit" + std::to_string(i + 1), {12, y}, {24, 40}, "!", 24, kRed).bold = true;
    }
    // The clue text is copied into the callback because `ranked` is gone when the button is
    // tapped. Rebuilding the question afterwards puts the text into its field, and switches a
    // picture clue's flag off first.
    Node& row = ButtonNode(
        *hintsNode_, "Suggestion" + std::to_string(i + 1), {40, y}, {428, 40}, clue.text,
        [this, w, text = clue.text] {
          w->qInfo.isImage = false;
          w->qInfo.text = text;
          RebuildQuestion();
        },
        17);
    Node* label = row.Child("Label");
    label->rect.sizeDelta = {-16, 0};  // a margin, as a field's text has
    if (Text* t = label->GetComponent<Text>()) {
      t->alignment = TextAlign::Left;
      t->autoSize = true;
      t->autoSizeMin = 10;
      t->autoSizeMax = 17;
    }
  }
  if (unfit)
    Label(*hintsNode_, "UnfitNote", {12, 260}, {456, 30}, "! does not fit its area at 540 × 960", 16, kRed)
        .alignment = TextAlign::Left;
}

// Runs the check and lists its lines, one button each. When the word lists or the gates are not in
// yet, the title says which, and the list stays empty until a changed signature brings Redraw here
// again.
void GenPanel::RebuildCheck() {
  using namespace studio;
  Clear(*checkRows_);
  checkLines_.clear();
  // `gates` points at `plain`, so both live here until CheckBoard has returned.
  GateLists plain;
  GateContext gates;
  std::string title = "Check: waiting for the word lists";
  const bool ready =
      GatesFor(crossName_->text(), board_->boardSize(), *cluesNode_, others.get(), plain, gates);
  if (listsReady_ && !ready) title = "Check: loading the gates";
  if (listsReady_ && ready) {
    checkLines_ = CheckBoard(*board_, crossName_->text(), *find_, look_->filter.type, &gates);
    title = checkLines_.empty() ? "Check: no problems"
                                : "Check: " + std::to_string(checkLines_.size()) +
                                      (checkLines_.size() == 1 ? " problem" : " problems");
  }
  checkTitle_->SetText(title);
  float y = 0;
  for (size_t i = 0; i < checkLines_.size(); ++i, y += 40) {
    const CheckLine& line = checkLines_[i];
    // A line about a slot chooses it: its clue and word inspectors open on it.
    Node& row = ButtonNode(
        *checkRows_, "Problem" + std::to_string(i + 1), {0, y}, {456, 36}, line.text,
        [this, slot = line.slot] {
          // The slot number is tested at the tap, not when the row is made: a negative one belongs
          // to no slot, and the board may have fewer slots by then. With 12 slots, 11 is the last
          // that opens.
          if (slot >= 0 && static_cast<size_t>(slot) < board_->Words().size())
            board_->WordClick(board_->Words()[static_cast<size_t>(slot)].get());
        },
        15);
    // A long line shrinks to its row rather than running out of it.
    Node* label = row.Child("Label");
    label->rect.sizeDelta = {-12, 0};
    if (Text* t = label->GetComponent<Text>()) {
      t->alignment = TextAlign::Left;
      t->wrap = true;
      t->autoSize = true;
      t->autoSizeMin = 8;
      t->autoSizeMax = 15;
    }
  }
  SetRowsHeight(*checkRows_, y);
}

// Lists the slots, each with buttons to choose it, to remove it and, if it has one, to remove its
// clue area. Rows are 56 high at steps of 62, so three slots give a scroll height of 186.
void GenPanel::RebuildRows() {
  using namespace studio;
  Clear(*rowList_);
  float y = 0;
  for (const auto& owned : board_->Words()) {
    GenWord* w = owned.get();
    const int number = w->Index + 1;
    Node& row =
        Panel(*rowList_, "Word" + std::to_string(number), {0, y}, {480, 56}, ColorOf(board_->RowColorId(*w)));
    ButtonNode(row, "Pick", {6, 6}, {52, 44}, std::to_string(number), [this, w] { board_->WordClick(w); });
    Label(row, "Letters", {66, 6}, {250, 44}, text::Utf16ToUtf8(board_->WordText(*w)), 22,
          {0.1f, 0.12f, 0.16f, 1});
    if (w->HasQuestion())
      ButtonNode(
          row, "DeleteQ", {324, 6}, {84, 44}, "× clue", [this, w] { board_->RowDeleteQ(w); }, 18);
    ButtonNode(row, "Delete", {416, 6}, {58, 44}, "×", [this, w] { board_->RowDelete(w); });
    y += 62;
  }
  SetRowsHeight(*rowList_, y);
}

// Copies the slot's answer into its field, or empties the field while a cell is still open. It
// leaves a focused field alone, as Redraw calls it each frame and would otherwise wipe a
// half-typed answer.
void GenPanel::ShowAnswer() {
  const GenWord* w = board_->selectedWord();
  if (!answer_ || !w || answer_->focused()) return;
  const std::string shown = board_->IsValueSetted(*w) ? text::Utf16ToUtf8(board_->WordText(*w)) : "";
  if (answer_->text() != shown) answer_->SetText(shown);
}

// Builds the clue editor of the chosen slot: answer, then clue text or picture name, then
// suggestions or credits. The callbacks keep the slot's raw pointer and write straight into its
// qInfo, so the slot must live as long as these widgets.
void GenPanel::RebuildQuestion() {
  using namespace studio;
  Clear(*questionNode_);
  // Clear removed the nodes that these two pointed at. They must be null before the early return
  // below, because Redraw and ShowAnswer test them each frame.
  hintsNode_ = nullptr;
  answer_ = nullptr;
  GenWord* w = board_->selectedWord();
  questionShown_ = w;
  if (!w) return;
  QuestionInfo& q = w->qInfo;
  Panel(*questionNode_, "Panel", {0, 0}, {480, 440}, {0.15f, 0.17f, 0.22f, 1});
  Label(*questionNode_, "Title", {12, 6}, {300, 34}, "Clue of slot " + std::to_string(w->Index + 1), 22);
  ButtonNode(
      *questionNode_, "Type", {340, 6}, {128, 34}, q.isImage ? "Picture" : "Text",
      [this, w] {
        w->qInfo.isImage = !w->qInfo.isImage;
        RebuildQuestion();
      },
      18);
  // The picture by file name from the local picture folder, loaded when the name changes.
  auto picture = [w](const std::string& name) {
    // An unchanged or empty name keeps the present picture.
    if (name == w->lastImName || name.empty()) return;
    w->lastIm = ResHelper::LoadSprite(name);
    if (w->lastIm) w->lastIm->name = name;
    // After a failed load the name is stored as empty, so the same name is tried again at the next
    // change instead of being taken for loaded.
    w->lastImName = w->lastIm ? name : std::string();
  };
  // The answer typed whole: taken when it has one letter per cell (upper-cased), an open cell as DOT.
  InputField& answer =
      Field(*questionNode_, "Answer", {12, 48}, {456, 40}, "Answer, one letter per cell", 20);
  answer_ = &answer;
  // Filled before the listener below is added, so showing the answer does not count as typing.
  ShowAnswer();
  answer.onValueChanged.Add([this, w](const std::string& s) {
    std::u16string letters = text::Utf8ToUtf16(s);
    for (char16_t& c : letters)
      c = text::ToUpper(c);
    // The board's own letters shown again need no setting (nor a new search).
    if (letters.size() != w->CellsPos.size() || letters == board_->WordText(*w)) return;
    // The letters go to the board first, so that the inspector then takes its pattern from the new
    // ones.
    board_->WordSetValue(w->CellsPos, letters);
    look_->SetWord(w);
  });
  InputField& main =
      Field(*questionNode_, "Text", {12, 96}, {456, 40}, q.isImage ? "Picture name" : "Clue text", 20);
  // Set before the listener is added, so filling the field neither writes the clue back nor loads
  // the picture.
  main.SetText(q.isImage ? q.imageName : q.text);
  main.onValueChanged.Add([w, picture](const std::string& s) {
    if (w->qInfo.isImage) {
      w->qInfo.imageName = s;
      picture(s);
    } else {
      w->qInfo.text = s;
    }
  });
  if (!q.isImage) {
    hintsNode_ = &Box(*questionNode_, "Hints", {0, 144}, {480, 296});
    // Differs from every hint signature, so Redraw fills the new, empty box.
    hintsShown_ = "\x01";
    return;
  }
  ButtonNode(
      *questionNode_, "Credits", {12, 144}, {456, 34}, q.isCC ? "Credits: on" : "Credits: off",
      [this, w] {
        w->qInfo.isCC = !w->qInfo.isCC;
        RebuildQuestion();
      },
      18);
  if (!q.isCC) return;
  struct Credit {
    const char* name;
    std::string QuestionInfo::*field;
  };
  // Each entry pairs a caption with a member of the clue, so one loop makes all five fields and a
  // further credit needs one more line here. The listener captures the member pointer by value, as
  // this array ends with the call.
  const Credit credits[] = {{"Name", &QuestionInfo::ccName},
                            {"Author", &QuestionInfo::ccAuthor},
                            {"License", &QuestionInfo::ccLicense},
                            {"Changes", &QuestionInfo::ccChanges},
                            {"Source", &QuestionInfo::ccSource}};
  float y = 186;
  for (const Credit& c : credits) {
    InputField& f = Field(*questionNode_, std::string("CC") + c.name, {12, y}, {456, 40}, c.name, 18);
    f.SetText(q.*c.field);
    f.onValueChanged.Add([w, field = c.field](const std::string& s) { w->qInfo.*field = s; });
    y += 46;
  }
}

// Builds the word inspector: pattern, filter buttons, one page of candidates and the buttons that
// apply or clear. The callbacks change look_ or lookOffset_, and Redraw sees this in the signature
// and rebuilds.
void GenPanel::RebuildLook() {
  using namespace studio;
  Clear(*lookNode_);
  const GenWord* w = board_->selectedWord();
  if (!w) return;
  WordLook& look = *look_;
  Panel(*lookNode_, "Panel", {0, 0}, {480, 520}, {0.15f, 0.17f, 0.22f, 1});
  Label(*lookNode_, "Title", {12, 6}, {260, 34}, "Word of slot " + std::to_string(w->Index + 1), 22);
  const std::string count = !listsReady_       ? "loading lists"
                            : look.selecting() ? "searching"
                                               : std::to_string(look.FindResult().size()) + " found";
  Label(*lookNode_, "Count", {280, 6}, {188, 34}, count, 20, {0.65f, 0.68f, 0.75f, 1});
  InputField& pattern = Field(*lookNode_, "Pattern", {12, 46}, {456, 40}, "Pattern", 20);
  pattern.SetText(text::Utf16ToUtf8(look.templ));
  pattern.onEndEdit.Add([this](const std::string& s) {
    std::u16string t = text::Utf8ToUtf16(s);
    for (char16_t& c : t)
      c = text::ToUpper(c);
    look_->templ = t;
    look_->TryRefreshResult();
    // TryRefreshResult may undo the typed pattern, which can leave the signature as it was.
    // Clearing it forces a rebuild, so the field shows the pattern in force and not the refused
    // text.
    lookShown_.clear();
  });
  static const char* kinds[] = {"All words", "Nouns", "Most used"};
  static const char* languages[] = {"UA", "EN", "RU"};
  const int language = look.filter.language == Language::EN   ? 1
                       : look.filter.language == Language::RU ? 2
                                                              : 0;
  // The offset returns to the first page because a new filter may give a shorter result.
  auto again = [this] {
    lookOffset_ = 0;
    look_->TryRefreshResult();
  };
  ButtonNode(
      *lookNode_, "Kind", {12, 94}, {150, 36}, kinds[static_cast<int>(look.filter.type)],
      [this, again] {
        // Steps through the three kinds and round again: 0, 1, 2, then (2 + 1) % 3 = 0.
        look_->filter.type = static_cast<WordFilterType>((static_cast<int>(look_->filter.type) + 1) % 3);
        again();
      },
      18);
  ButtonNode(
      *lookNode_, "Language", {170, 94}, {70, 36}, languages[language],
      [this, again, language] {
        // Indexed by the language now shown: UA (0) leads to EN, EN (1) to RU and RU (2) to UA.
        // The order must match `languages` above.
        const Language next[] = {Language::EN, Language::RU, Language::UA};
        look_->filter.language = next[language];
        again();
      },
      18);
  ButtonNode(
      *lookNode_, "Use", {248, 94}, {220, 36}, look.filter.wasUsed.y >= 100 ? "Any use" : "Never used",
      [this, again] {
        // Switches the upper limit of past uses between 100 and 0; the caption names the present
        // setting, not the one a tap brings.
        look_->filter.wasUsed = look_->filter.wasUsed.y >= 100 ? Vec2i{0, 0} : Vec2i{0, 100};
        again();
      },
      18);
  // Virtual rows: only the shown page of a result of any size is made.
  constexpr size_t kRows = 7;
  // The stored result may not be read while a search runs, so an empty list takes its place. Both
  // branches give a temporary, which this reference keeps alive to the end of the function.
  const std::vector<std::u16string>& found =
      look.selecting() ? std::vector<std::u16string>{} : look.FindResult();
  for (size_t i = 0; i < kRows && lookOffset_ + i < found.size(); ++i) {
    const std::u16string& word = found[lookOffset_ + i];
    Node& row = ButtonNode(
        *lookNode_, "Candidate" + std::to_string(i + 1), {12, 138 + 44 * static_cast<float>(i)}, {400, 40},
        text::Utf16ToUtf8(word), [this, word] { look_->LookSelect(word); }, 20);
    if (word == look.look) row.GetComponent<Image>()->color = cellSelect;
  }
  // The offset is unsigned, so it is compared before the step back; below one page it goes to 0
  // instead of wrapping.
  ButtonNode(
      *lookNode_, "Up", {420, 138}, {48, 146}, "▲",
      [this] { lookOffset_ = lookOffset_ >= kRows ? lookOffset_ - kRows : 0; }, 20);
  ButtonNode(
      *lookNode_, "Down", {420, 292}, {48, 146}, "▼",
      [this] {
        // Moves on only if the next page has a row. With 15 candidates the offsets are 0, 7 and
        // 14; 14 + 7 is past the end, so the last page shows one row.
        if (lookOffset_ + kRows < look_->FindResult().size()) lookOffset_ += kRows;
      },
      20);
  ButtonNode(*lookNode_, "Apply", {12, 462}, {150, 44}, "Apply", [this] { look_->LookApply(); });
  ButtonNode(*lookNode_, "ClearWord", {170, 462}, {140, 44}, "Clear", [this] { look_->LookClear(); });
  ButtonNode(*lookNode_, "ClearAllWord", {318, 462}, {150, 44}, "Clear all",
             [this] { look_->LookClearAll(); });
}

// Places the clue cells anew over the board. The words built here are kept in clueWords_, whose
// being empty also tells Redraw that there is no clue cell to measure with.
void GenPanel::RebuildClues() {
  studio::Clear(*cluesNode_);
  clueWords_.clear();
  // Room for one word per slot, so push_back never moves the vector and references to the words
  // already placed stay valid during the loop.
  clueWords_.reserve(board_->Words().size());
  for (const auto& w : board_->Words()) {
    if (!w->HasQuestion()) continue;
    // Drawn as the player will see it: the letters are only where the answer runs, for the arrow.
    strilka::Word word(GetCrossQuestion(*w, nullptr), GetCrossLetters(*board_, *w, nullptr));
    // For a picture clue the cell's content is the picture's name.
    if (word.question.type == Question::Type::Image) word.question.content = w->qInfo.imageName;
    clueWords_.push_back(std::move(word));
    Node* n = studio::PlaceClueCell(*cluesNode_, "Q" + std::to_string(w->Index + 1), clueWords_.back(),
                                    w->lastIm ? &*w->lastIm : nullptr, shown_, cellSpacing);
    if (!n) return;
    if (w->Selected) n->rect.localScale = {1.04f, 1.04f, 1};
  }
}

// Lists the saved patterns; a tap copies the name into the field and lays nothing yet.
void GenPanel::ShowPatterns() {
  using namespace studio;
  Clear(*patternList_);
  float y = 0;
  for (const std::string& name : patterns_->Names()) {
    // Stops at the box's end: with steps of 40, rows start at 0, 40 and 80, and the next, at 120,
    // is past 116. Further patterns are reached by typing their name.
    if (y > 156 - 40) break;
    ButtonNode(
        *patternList_, "P_" + name, {0, y}, {380, 36}, name, [this, name] { patternName_->SetText(name); },
        18);
    y += 40;
  }
}

}  // namespace strilka::Generator
