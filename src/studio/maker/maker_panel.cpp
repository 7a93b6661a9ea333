/*
 * Draws the crossword maker's screen and its menu around a Board, and turns buttons, text fields,
 * pointer and keys into calls on that board. On each update the panel passes the keys to the board
 * and then copies the board's state to the nodes; the word rows and clue cells are rebuilt when a
 * text signature of them changes, which also leads to the temporary save. The menu fills the panel
 * through NewBoard or Open, shows it as a preview without its controls, and hands it over on
 * Create or Edit. Awake makes the nodes the other methods write to, so it has to run first.
 */
#include "studio/maker/maker_panel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "gameplay/arrow.h"
#include "gameplay/board.h"
#include "gameplay/cell_q.h"
#include "model/res_helper.h"
#include "model/text_helper.h"
#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/core/engine.h"
#include "platform/core/scene_source.h"
#include "platform/ui/widgets.h"
#include "studio/clue_cell.h"
#include "studio/studio_ui.h"

namespace strilka::maker {

namespace {

// Set in Awake and cleared in OnDestroy only by the object they still point to, so destroying an
// older instance does not drop a newer one.
MakerPanel* panelInstance = nullptr;
MakerMenu* menuInstance = nullptr;

const Rgba kRed{1, 0, 0.1f, 1}, kCyan{0, 1, 1, 1};
constexpr Vec2 kBoardAt{440, 20}, kBoardArea{640, 960};
// The zoom's largest scale lets a whole board fit kFrame units; the frame spans the area's width.
constexpr float kFrame = 1000;

// A maker cell takes the pointer and tells the board.
class CellInput : public Component, public PointerHandler {
 public:
  // Not owned: it points at the board inside the panel, and BuildBoard sets it together with the
  // id when it makes the cell.
  Board* board = nullptr;
  Vec2i id;
  unsigned PointerEvents() const override { return kPointerDown | kPointerUp | kPointerEnter; }
  void OnPointerDown(PointerEvent&) override { board->OnCellDown(id); }
  void OnPointerEnter(PointerEvent&) override { board->OnCellEnter(id); }
  void OnPointerUp(PointerEvent&) override { board->OnCellUp(id); }
};

// Text of nothing but blanks gives an empty string. For "  a b " the first kept index is 2 and the
// last is 4, so 3 characters, "a b", remain.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::string TypeName(Question::Type t) {
  return t == Question::Type::Image ? "Image" : "Text";
}

}  // namespace

MakerPanel* MakerPanel::Instance() {
  return panelInstance;
}

void MakerPanel::DeclareProperties(Props<MakerPanel>& p) {
  p.Base<Component>();
  p.Add("cellSize", &MakerPanel::cellSize, Range{16, 200});
  p.Add("cellSpacing", &MakerPanel::cellSpacing, Range{0, 40});
  // These lists are indexed by the cell's state in ColorOf: 0 empty, 1 letter, 2 the rest.
  // colorNormal needs at least one entry, because BuildBoard reads the first without a check;
  // ColorOf uses white where an entry is absent.
  p.Add("colorNormal", &MakerPanel::colorNormal);
  p.Add("colorOff", &MakerPanel::colorOff);
  p.Add("colorSelected", &MakerPanel::colorSelected);
  p.Add("colorWrite", &MakerPanel::colorWrite);
  p.Add("colorInput", &MakerPanel::colorInput);
}

void MakerPanel::Awake() {
  panelInstance = this;
  using namespace studio;
  Node& n = node();
  boardNode_ = &Box(n, "Board", kBoardAt, kBoardArea);
  // The grid in the board's own units (a frame of kFrame, drawn across the area's width), scaled by the
  // zoom about its upper-left corner.
  gridNode_ = &Box(*boardNode_, "Grid", {0, 0}, {kFrame, kFrame});
  // Cells and clues sit in separate layers because they are cleared at different times: the cells
  // when a board is built, the clues whenever a clue, its type or the toggled item changes.
  cellsNode_ = &Fill(*gridNode_, "Cells");
  cluesNode_ = &Fill(*gridNode_, "Clues");
  wordsNode_ = &Box(n, "Words", {1100, 20}, {480, 960});
  wordRows_ = &ScrollList(*wordsNode_, "List", {0, 0}, {480, 960});
  controls_ = &Panel(n, "Controls", {0, 0}, {420, 1000}, {0.11f, 0.13f, 0.17f, 1});
  Label(*controls_, "Title", {20, 16}, {380, 44}, "Crossword maker", 30);
  ButtonNode(*controls_, "AddWord", {20, 76}, {380, 56}, "Add word", [this] { board.AddWord(); });
  ButtonNode(*controls_, "Undo", {20, 144}, {180, 48}, "Undo", [this] { board.Undo(); });
  ButtonNode(*controls_, "Redo", {220, 144}, {180, 48}, "Redo", [this] { board.Redo(); });
  count_ = &Label(*controls_, "Count", {20, 204}, {380, 40}, "0 words");
  Label(*controls_, "ZoomLabel", {20, 256}, {100, 36}, "Zoom", 20);
  Node& track = Panel(*controls_, "Zoom", {120, 264}, {280, 20}, {0.2f, 0.23f, 0.3f, 1}, true);
  Node& fill = Fill(track, "Fill");
  fill.AddComponent<Image>().color = {0.27f, 0.36f, 0.55f, 1};
  Node& handle = Box(track, "Handle", {0, 0}, {16, 32});
  handle.rect.pivot = {0.5f, 0.5f};
  handle.AddComponent<Image>().color = {0.92f, 0.93f, 0.95f, 1};
  slider_ = &track.AddComponent<Slider>();
  slider_->fillRect = &fill;
  slider_->handleRect = &handle;
  slider_->onValueChanged.Add([this](float v) { OnBoardSlider(v); });
  ButtonNode(*controls_, "PauseButton", {20, 312}, {380, 56}, "Pause", [this] { Pause(); });
  Text& help = Label(*controls_, "Help", {20, 392}, {380, 420},
                     "Add word, then drag the answer's cells, type each letter and confirm it with Space, "
                     "then drag the clue's cells. Escape drops the word being made, and otherwise pauses "
                     "(save, exit); Ctrl+Z and Ctrl+Shift+Z undo and redo the last word added or removed. "
                     "A clue marked ! does not fit its cell on a 540 × 960 phone.",
                     18, {0.65f, 0.68f, 0.75f, 1});
  help.wrap = true;
  help.alignment = TextAlign::TopLeft;
  // The pause panel: the file fields, saving, and the way back to the board or out to the menu.
  pause_ = &Fill(n, "Pause");
  pause_->AddComponent<Image>().color = {0, 0, 0, 0.6f};
  Node& sheet = Panel(*pause_, "Sheet", {500, 250}, {600, 440}, {0.16f, 0.18f, 0.24f, 1}, true);
  Label(sheet, "Title", {30, 20}, {540, 44}, "Paused", 30);
  name_ = &Field(sheet, "Name", {30, 80}, {540, 48}, "Crossword name");
  file_ = &Field(sheet, "File", {30, 140}, {540, 48}, "File name, or a path to a .bytes file");
  ButtonNode(sheet, "Save", {30, 204}, {540, 52}, "Save", [this] { Save(); });
  feedback_ = &Label(sheet, "Feedback", {30, 264}, {540, 70}, "", 20);
  feedback_->wrap = true;
  ButtonNode(sheet, "Continue", {30, 350}, {260, 60}, "Continue", [this] { Continue(); });
  ButtonNode(sheet, "Exit", {310, 350}, {260, 60}, "Exit", [this] { Exit(); });
  pause_->SetActive(false);
  // The overwrite question splits a save in two. Save leaves the path in pendingPath_ and returns;
  // the Overwrite button carries on from there with Write, and Cancel leaves the file untouched.
  question_ = &Fill(n, "Question");
  question_->AddComponent<Image>().color = {0, 0, 0, 0.6f};
  Node& box = Panel(*question_, "Box", {500, 380}, {600, 220}, {0.16f, 0.18f, 0.24f, 1}, true);
  questionText_ = &Label(box, "Text", {30, 20}, {540, 90}, "", 24);
  questionText_->wrap = true;
  ButtonNode(box, "Yes", {60, 130}, {220, 60}, "Overwrite", [this] {
    question_->SetActive(false);
    Write(pendingPath_, true);
  });
  ButtonNode(box, "No", {320, 130}, {220, 60}, "Cancel", [this] {
    question_->SetActive(false);
    Feedback("Not saved", kRed);
  });
  question_->SetActive(false);
  hyphenator_ = std::make_unique<Hyphenator>();
  // Has to come last: it empties the fields and the feedback, hides the pause panel, sets the
  // slider and fills the grid, all of which were made above.
  NewBoard({6, 6});
}

void MakerPanel::OnDestroy() {
  if (panelInstance == this) panelInstance = nullptr;
}

// Clearing savedPath_ makes the first save of the new board ask before it replaces an existing
// file. With loaded_ empty, picture clues are looked up in the local folder alone.
void MakerPanel::NewBoard(Vec2i size) {
  board.Init(size);
  loaded_.clear();
  savedPath_.clear();
  if (name_) name_->SetText("");
  if (file_) file_->SetText("");
  Feedback("", kCyan);
  pause_->SetActive(false);
  BuildBoard();
}

// Remembering the file's path lets a save back to that same path go ahead without the overwrite
// question. The pictures must be set before BuildBoard, which redraws at once and looks up the
// image clues among them.
void MakerPanel::Open(const ListedFile& file, const std::string& fileField) {
  board.Init(file.crossword);
  loaded_ = file.pictures;
  savedPath_ = file.path;
  name_->SetText(file.crossword.name);
  file_->SetText(fileField);
  Feedback("", kCyan);
  pause_->SetActive(false);
  BuildBoard();
}

// Hiding the controls also stops the keys: Update tests whether they are active before it steps
// the board, so a preview is redrawn but takes no typing, undo or pause.
void MakerPanel::SetPreview(bool preview) {
  controls_->SetActive(!preview), wordsNode_->SetActive(!preview);
  if (preview) pause_->SetActive(false);
}

void MakerPanel::Pause() {
  pause_->SetActive(true);
  Feedback("", kCyan);
}

void MakerPanel::Continue() {
  pause_->SetActive(false);
}

void MakerPanel::Exit() {
  // Opening another file as a preview rebuilds its clues, and that ends in SaveTemp. With the flag
  // off, looking through files in the menu does not replace the copy of the last work;
  // MakerMenu::Edit sets the flag again.
  tempSave = false;
  pause_->SetActive(false);
  if (onExit) onExit();
}

const std::string& MakerPanel::feedback() const {
  return feedback_->text();
}

void MakerPanel::Feedback(const std::string& text, Rgba color) {
  feedback_->color = color;
  feedback_->SetText(text);
}

// Cells are made x outer, y inner, so the cell (x, y) has index x * size.y + y in both vectors. On
// a 6 by 4 board (2, 3) is 2 * 4 + 3 = 11. Redraw and CellPixels rely on this order.
void MakerPanel::BuildBoard() {
  studio::Clear(*cellsNode_);
  cellNodes_.clear();
  cellLetters_.clear();
  const Vec2i size = board.boardSize();
  // Whether a clue fits depends on the board's size, which sets the cell size on the phone, so
  // answers kept for the former board cannot be reused.
  fits_.clear();
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y) {
      Text* letter = nullptr;
      Node& c = studio::BoardCell(*cellsNode_, {x, y}, cellSize, cellSpacing, colorNormal[0], letter);
      auto& in = c.AddComponent<CellInput>();
      in.board = &board;
      in.id = {x, y};
      cellNodes_.push_back(&c);
      cellLetters_.push_back(letter);
    }
  wordsShown_.clear();
  cluesShown_.clear();
  // No toggled value the board starts with equals −1 (it starts at 0), so the next Redraw colours
  // the rows anew.
  toggledShown_ = -1;
  InitBoardSlider();
  Redraw();
}

void MakerPanel::InitBoardSlider() {
  const Vec2i size = board.boardSize();
  const float step = cellSize + cellSpacing;
  minBoardScale = 0.6f;
  // The longer side decides. With a step of 100 units, a 6 by 8 board gives 1000 / 600 = 1.67 and
  // 1000 / 800 = 1.25, so the limit is 1.25; a small board stops at 3. The max with 1 avoids a
  // division by zero on an empty size.
  maxBoardScale = std::min({3.0f, 1000 / (step * static_cast<float>(std::max(size.x, 1))),
                            1000 / (step * static_cast<float>(std::max(size.y, 1)))});
  slider_->SetValue(1 / (maxBoardScale - minBoardScale), false);
  // The limits have just changed, so even an unmoved slider stands for another scale; the grid is
  // therefore rescaled here instead of waiting for the slider's callback.
  OnBoardSlider(slider_->value());
}

void MakerPanel::OnBoardSlider(float) {
  // The argument is ignored and the scale is read back through boardScale. The second factor maps
  // the 1000-unit frame onto the 640-unit area: a board scale of 1.25 becomes a node scale of 0.8.
  const float s = boardScale() * kBoardArea.x / kFrame;
  gridNode_->rect.localScale = {s, s, s};
}

// Goes linearly from the smallest scale to the largest: halfway between 0.6 and 1.25 is 0.925. The
// clamp holds the result within the limits even if the slider reports a position outside 0 to 1.
float MakerPanel::boardScale() const {
  const float t = std::clamp(slider_->NormalizedValue(), 0.0f, 1.0f);
  return minBoardScale + (maxBoardScale - minBoardScale) * t;
}

// Normal, Off and Selected choose from a list by the cell's state, with question and selected
// cells sharing entry 2. Write and Input are one colour whatever the state.
Rgba MakerPanel::ColorOf(const Cell& c) const {
  const size_t i = c.State == CellState::Empty ? 0 : c.State == CellState::Letter ? 1 : 2;
  auto pick = [i](const std::vector<Rgba>& v) { return i < v.size() ? v[i] : Rgba{1, 1, 1, 1}; };
  switch (c.Color) {
    case CellColor::Normal:
      return pick(colorNormal);
    case CellColor::Off:
      return pick(colorOff);
    case CellColor::Selected:
      return pick(colorSelected);
    case CellColor::Write:
      return colorWrite;
    case CellColor::Input:
      return colorInput;
    case CellColor::Rewrite:
      break;
  }
  return pick(colorNormal);
}

// Gives no value for a cell off the board. The check comes before the index is formed, because a
// bad y would otherwise land in a neighbouring column instead of out of range.
std::optional<Vec2> MakerPanel::CellPixels(Vec2i id) const {
  const Vec2i size = board.boardSize();
  if (id.x < 0 || id.y < 0 || id.x >= size.x || id.y >= size.y) return std::nullopt;
  return studio::CentrePixels(*cellNodes_[static_cast<size_t>(id.x * size.y + id.y)]);
}

// The order matters: rebuilding the rows resets the shown toggle, so the highlight follows it, and
// the clues come last because their fit marks are written into the rows.
void MakerPanel::Redraw() {
  const Vec2i size = board.boardSize();
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y) {
      const size_t i = static_cast<size_t>(x * size.y + y);
      const Cell& c = *board.At({x, y});
      Image* image = cellNodes_[i]->GetComponent<Image>();
      // Rewrite means leave the image alone: the cell keeps the colour it was last drawn with.
      if (c.Color != CellColor::Rewrite) image->color = ColorOf(c);
      // The board decides which cells take the pointer at the present step; the flag is copied on
      // each redraw so that a change takes effect without building the cells again.
      image->raycastTarget = c.raycast;
      cellLetters_[i]->SetText(c.Letter ? text::Utf16ToUtf8(c.Letter) : std::string());
    }
  count_->SetText(std::to_string(board.words().size()) + (board.words().size() == 1 ? " word" : " words"));
  const std::string words = Signature();
  const bool rowsNew = words != wordsShown_;
  if (rowsNew) {
    wordsShown_ = words;
    RebuildWords();
  }
  if (board.toggled() != toggledShown_) ShowToggled();
  // Unlike the row signature, this one holds the clue text and the toggled id, since the toggled
  // clue is drawn slightly larger. Typing in a clue field thus rebuilds the clue cells but not the
  // rows, and the field being typed in survives.
  std::string clues;
  for (const WordItem& w : board.words())
    clues += std::to_string(w.id) + TypeName(w.type) + w.question + "\x1f" + std::to_string(board.toggled());
  if (clues != cluesShown_) {
    const bool first = cluesShown_.empty() && clues.empty();
    cluesShown_ = clues;
    RebuildClues();
    if (!first) SaveTemp();
  } else if (rowsNew) {
    RebuildClues();  // the new rows' marks
  }
}

// What the word list shows besides the clue fields (which keep their own text while the author types).
std::string MakerPanel::Signature() const {
  // For an item with id 3, number 1, a text clue and the letters CAT this gives "3:1TextCAT;". The
  // number is included beside the id because removing an earlier item renumbers the later ones,
  // whose labels and node names must follow.
  std::string s;
  for (const WordItem& w : board.words()) {
    s += std::to_string(w.id) + ":" + std::to_string(w.number) + TypeName(w.type);
    for (char16_t c : w.letters)
      s += text::Utf16ToUtf8(c);
    s += ";";
  }
  return s;
}

// What a word item's row shows of its clue: a mark when a text clue would not fit on a phone.
constexpr float kRow = 112, kRowStep = 120;
const Rgba kRowOn{0.25f, 0.3f, 0.42f, 1}, kRowOff{0.15f, 0.17f, 0.22f, 1};

// Makes the whole list again and names each row by its item's number; ShowToggled and RebuildClues
// find the rows by that name.
void MakerPanel::RebuildWords() {
  using namespace studio;
  Clear(*wordRows_);
  float y = 0;
  for (const WordItem& w : board.words()) {
    // The callbacks keep the id by value. A reference to the item could dangle once the board's
    // list changes, and the number can shift, whereas the id stays with the item.
    const int id = w.id;
    Node& row = Panel(*wordRows_, "Word" + std::to_string(w.number), {0, y}, {480, kRow}, kRowOff);
    // A press on the item already toggled asks the board to switch it off; a press on another
    // switches that one on.
    ButtonNode(row, "Pick", {8, 8}, {56, 72}, std::to_string(w.number),
               [this, id] { board.Toggle(id, board.toggled() != id); });
    std::u16string letters(w.letters.begin(), w.letters.end());
    Label(row, "Letters", {74, 6}, {256, 36}, text::Utf16ToUtf8(letters), 22);
    ButtonNode(
        row, "Type", {340, 6}, {132, 36}, TypeName(w.type), [this, id] { board.TypeRight(id); }, 20);
    InputField& clue = Field(row, "Clue", {74, 46}, {330, 36}, "Clue text or picture name", 18);
    // Filled before the listeners are attached, so putting the stored clue into the field cannot
    // come back to the board as an edit.
    clue.SetText(w.question);
    clue.onValueChanged.Add([this, id](const std::string& s) { board.SetQuestion(id, s); });
    // Writing a clue is working on its word: the item is switched on, as a tap on its number does.
    clue.onSelect.Add([this, id] { board.Toggle(id, true); });
    ButtonNode(row, "Remove", {412, 46}, {60, 36}, "×", [this, id] { board.RemoveWord(id); });
    Label(row, "Fit", {74, 86}, {400, 22}, "", 16, kRed);
    y += kRowStep;
  }
  SetRowsHeight(*wordRows_, y);
  // The new rows all have the plain colour, so the remembered toggle is dropped to make Redraw
  // highlight the right one.
  toggledShown_ = -1;
}

// Recolours the existing rows rather than rebuilding them, so a clue field that toggled its item
// by being selected is not destroyed under the author.
void MakerPanel::ShowToggled() {
  toggledShown_ = board.toggled();
  for (const WordItem& w : board.words())
    if (Node* row = wordRows_->Child("Word" + std::to_string(w.number)))
      row->GetComponent<Image>()->color = w.id == toggledShown_ ? kRowOn : kRowOff;
}

// Answers are kept by clue text and area, because measuring the same clue at each rebuild would be
// wasted work. The entry is added with a provisional true and then overwritten by the measured
// result.
bool MakerPanel::FitsOnPhone(const std::string& content, Vec2i area) {
  auto [it, fresh] = fits_.try_emplace({content, {area.x, area.y}}, true);
  if (!fresh) return it->second;
  // The font comes from a text clue cell already placed on the board, so the measurement uses the
  // same text component settings as the drawing. RebuildClues therefore places its cells before it
  // asks about any of them.
  std::vector<CellQ*> cells;
  cluesNode_->GetComponentsInChildren(cells);
  Text* font = nullptr;
  for (CellQ* cq : cells)
    if (cq->textQuestion) font = cq->textQuestion;
  if (!font) {  // nothing to measure with yet: no mark
    // The provisional entry has to go, or its unmeasured true would be returned for this clue from
    // then on.
    fits_.erase(it);
    return true;
  }
  // The cell the play screen gives this board on the phone.
  const strilka::BoardGeometry g =
      strilka::BoardGeometry::Fit(board.boardSize(), phoneBoardArea, phoneSpacing, phoneMaxCell);
  it->second = strilka::Board::ClueFitsAt(*font, *hyphenator_, board.language, g, content, area);
  return it->second;
}

// Returns null when the clue names no picture or none is found. The pointer leads into loaded_ or
// folderPictures_ and the caller does not own it; one into loaded_ lasts until another board is
// opened or made.
const Picture* MakerPanel::PictureFor(const WordItem& w) {
  const std::string name = TextHelper::GetImageNameFromContent(w.question);
  if (name.empty()) return nullptr;
  auto same = [&name](const Picture& p) {
    return p.name.size() == name.size() &&
           std::equal(p.name.begin(), p.name.end(), name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  };
  // The opened file's own pictures first (letter case aside), then the local picture folder.
  for (const Picture& p : loaded_)
    if (same(p)) return &p;
  // The name comes from the clue text, so one with a slash, a backslash or a leading dot is not
  // used to look in the local folder.
  if (name.find_first_of("/\\") != std::string::npos || name.front() == '.') return nullptr;
  auto it = folderPictures_.find(name);
  // A failed load is stored as well, so a picture that is not there is not searched for again at
  // each rebuild while the author types.
  if (it == folderPictures_.end()) it = folderPictures_.emplace(name, ResHelper::LoadSprite(name)).first;
  return it->second ? &*it->second : nullptr;
}

// Collects the pictures a save must carry. Two clues that resolve to the same picture add it once,
// and a clue whose picture is not found adds nothing.
std::vector<Picture> MakerPanel::Pictures() {
  std::vector<Picture> out;
  for (const WordItem& w : board.words()) {
    if (w.type != Question::Type::Image) continue;
    const Picture* p = PictureFor(w);
    if (!p || std::ranges::any_of(out, [p](const Picture& q) { return q.name == p->name; })) continue;
    out.push_back(*p);
  }
  return out;
}

void MakerPanel::RebuildClues() {
  // The old cells are cleared before the words they were made from, and the new words are all in
  // place before the first cell receives one, so growth of the vector cannot move a word already
  // handed out.
  studio::Clear(*cluesNode_);
  clueWords_.clear();
  clueWords_.reserve(board.words().size());
  for (const WordItem& w : board.words())
    clueWords_.emplace_back(w.GetQuestion(), w.GetLetters());
  std::vector<std::pair<const WordItem*, Node*>> placed;
  for (size_t i = 0; i < board.words().size(); ++i) {
    const WordItem& w = board.words()[i];
    // An item without clue cells has no place on the board, so it gets neither a cell nor a fit
    // mark.
    if (w.cellsForQuestion.empty()) continue;
    Node* n = studio::PlaceClueCell(*cluesNode_, "Q" + std::to_string(w.number), clueWords_[i],
                                    w.type == Question::Type::Image ? PictureFor(w) : nullptr, cellSize,
                                    cellSpacing);
    if (!n) return;
    if (board.toggled() == w.id) n->rect.localScale = {1.04f, 1.04f, 1};
    placed.emplace_back(&w, n);
  }
  // The mark, once every clue cell is there to measure with.
  for (auto [w, n] : placed) {
    // Picture clues and blank text count as fitting and are not measured.
    const bool fits = w->type != Question::Type::Text || Trimmed(w->question).empty() ||
                      FitsOnPhone(w->question, w->contentSize);
    // The label is written in both cases: a row outlives edits to its clue, so a warning from the
    // previous text must be erased once the clue fits.
    if (Node* row = wordRows_->Child("Word" + std::to_string(w->number)))
      row->Child("Fit")->GetComponent<Text>()->SetText(fits ? "" : "! does not fit at 540 × 960");
    if (fits) continue;
    Node& mark = studio::Panel(*n, "Unfit", {0, 0}, {cellSize * 0.32f, cellSize * 0.32f}, kRed);
    Text& t = studio::Fill(mark, "Label").AddComponent<Text>();
    t.fontSize = std::round(cellSize * 0.26f);
    t.bold = true;
    t.wrap = false;
    t.SetText("!");
  }
}

// There are three cases. On the paused panel Back continues; on the working panel the board is
// stepped; in a preview or while the overwrite question is open no keys are handled. The redraw
// follows in all of them.
void MakerPanel::Update() {
  Input& in = engine().input();
  // Any focused field counts, those in the word rows included, because letters meant for a clue or
  // a name must not also land on the board.
  const bool typing = name_->focused() || file_->focused() || [this] {
    std::vector<InputField*> fields;
    wordsNode_->GetComponentsInChildren(fields);
    return std::ranges::any_of(fields, [](InputField* f) { return f->focused(); });
  }();
  if (controls_->activeSelf() && pause_->activeSelf() && !question_->activeSelf() && in.BackPressed() &&
      !typing) {
    Continue();
  } else if (controls_->activeSelf() && !pause_->activeSelf() && !question_->activeSelf()) {
    // Escape drops a word being made; on the idle board it pauses.
    if (board.state() == MakerState::Idle && in.BackPressed() && !typing) Pause();
    FrameKeys keys;
    if (!typing) keys.typed = in.TypedText();
    keys.spaceDown = in.KeyPressed(Key::Space);
    // One of these eight keys being down is all that anyKeyHeld means; a held letter other than Z
    // does not set it.
    for (Key k : {Key::Space, Key::Enter, Key::Backspace, Key::Tab, Key::Back, Key::Ctrl, Key::Shift, Key::Z})
      keys.anyKeyHeld = keys.anyKeyHeld || in.KeyHeld(k);
    keys.escape = in.BackPressed();
    // The letters taken are those of the crossword's language, which its name gives (UA otherwise).
    const std::optional<CrossId> named = CrossIdFromFileName(Trimmed(name_->text()));
    board.language = named ? named->Language : Language::UA;
    // Runs after the pause test above, which looked at the state from before this step. An Escape
    // that drops a word being made therefore cannot also open the pause panel in the same update.
    board.Step(keys);
    if (!typing && in.KeyHeld(Key::Ctrl) && in.KeyPressed(Key::Z))
      in.KeyHeld(Key::Shift) ? board.Redo() : board.Undo();
  }
  Redraw();
}

// Works out the path, then either writes at once or opens the overwrite question and returns. In
// the second case nothing is written until that question is answered.
void MakerPanel::Save() {
  Feedback("", kCyan);
  const std::string fileField = Trimmed(file_->text());
  if (fileField.empty()) {
    Feedback("Enter File Name!", kRed);
    return;
  }
  // A plain name is a file of the local crossword folder; anything with a slash is a path.
  const bool isPath = fileField.find('/') != std::string::npos;
  // "cat" becomes a file of the crossword folder, while "out/cat.bytes" is used as typed, relative
  // to the working directory. A name with a backslash but no slash goes to LocalFile, which
  // refuses it with an empty path.
  const std::string path = isPath ? fileField : LocalFile(fileField);
  if (path.empty()) {
    Feedback("Not saved: \"" + fileField + "\" is not a file name", kRed);
    return;
  }
  std::error_code ec;
  // The file this board was opened from or last saved to is replaced without asking. If the
  // existence test itself fails, it counts as absent and the write reports what is wrong.
  if (std::filesystem::exists(path, ec) && path != savedPath_) {
    pendingPath_ = path;
    questionText_->SetText("The file " + fileField + " exists. Overwrite it?");
    question_->SetActive(true);
    return;
  }
  Write(path, false);
}

// Both the direct save and the confirmed overwrite end here; the flag has no effect on the write.
// A failed check or a file error arrives as an exception and is shown to the author.
void MakerPanel::Write(const std::string& path, bool) {
  const std::string name = name_->text();
  try {
    SaveFile(path, board.ToCrossword(name), Pictures());
    // Reached only when SaveFile did not throw, so a failed save does not exempt its path from the
    // overwrite question.
    savedPath_ = path;
    Feedback("Saved [" + name + "] to [" + Trimmed(file_->text()) + "]", kCyan);
  } catch (const std::exception& e) {
    Feedback(std::string("Not saved: ") + e.what(), kRed);
  }
}

void MakerPanel::SaveTemp() {
  if (!tempSave) return;
  // A copy of the work after every change, for the author to come back to: written whatever its state.
  try {
    // The check is turned off because unfinished work, such as a word with an empty clue, would
    // not pass it. A failure goes to the log instead of the panel, as this runs in the middle of
    // the author's editing.
    SaveFile(LocalFile("_TEMP"), board.ToCrossword("LAST"), Pictures(), false);
  } catch (const std::exception& e) {
    Log::W(std::string("[Maker] [SaveTemp] : ") + e.what());
  }
}

// The menu.

MakerMenu* MakerMenu::Instance() {
  return menuInstance;
}

void MakerMenu::DeclareProperties(Props<MakerMenu>& p) {
  p.Base<Component>();
  p.Add("minSize", &MakerMenu::minSize);
  p.Add("maxSize", &MakerMenu::maxSize);
  p.Add("useTempSave", &MakerMenu::useTempSave);
  p.Add("maker", &MakerMenu::maker);
}

// Builds the main, new-board and load screens in the same area and leaves all three active. Show,
// by way of Back, is what first reduces them to the main one.
void MakerMenu::Awake() {
  menuInstance = this;
  using namespace studio;
  Node& n = node();
  Panel(n, "Back", {0, 0}, {420, 1000}, {0.11f, 0.13f, 0.17f, 1}, true);
  Label(n, "Title", {20, 16}, {380, 44}, "Crossword maker", 30);
  main_ = &Box(n, "Main", {0, 80}, {420, 900});
  ButtonNode(*main_, "New", {20, 20}, {380, 60}, "New", [this] { New(); });
  ButtonNode(*main_, "Load", {20, 100}, {380, 60}, "Load", [this] { Load(); });
  ButtonNode(*main_, "Back", {20, 180}, {380, 60}, "Back", [this] {
    if (onBack) onBack();
  });
  newScreen_ = &Box(n, "New", {0, 80}, {420, 900});
  Label(*newScreen_, "WidthLabel", {20, 20}, {160, 56}, "Width");
  ButtonNode(*newScreen_, "WidthDown", {180, 20}, {60, 56}, "−", [this] { ChangeSize_Horizontal(-1); });
  textH_ = &Label(*newScreen_, "Width", {250, 20}, {80, 56}, "6", 28);
  textH_->alignment = TextAlign::Center;
  ButtonNode(*newScreen_, "WidthUp", {340, 20}, {60, 56}, "+", [this] { ChangeSize_Horizontal(1); });
  Label(*newScreen_, "HeightLabel", {20, 90}, {160, 56}, "Height");
  ButtonNode(*newScreen_, "HeightDown", {180, 90}, {60, 56}, "−", [this] { ChangeSize_Vertical(-1); });
  textV_ = &Label(*newScreen_, "Height", {250, 90}, {80, 56}, "6", 28);
  textV_->alignment = TextAlign::Center;
  ButtonNode(*newScreen_, "HeightUp", {340, 90}, {60, 56}, "+", [this] { ChangeSize_Vertical(1); });
  ButtonNode(*newScreen_, "Create", {20, 180}, {380, 60}, "Create", [this] { Create(); });
  ButtonNode(*newScreen_, "Back", {20, 260}, {380, 60}, "Back", [this] { Back(); });
  loadScreen_ = &Box(n, "Load", {0, 80}, {420, 900});
  list_ = &ScrollList(*loadScreen_, "Files", {0, 0}, {420, 740});
  edit_ = &ButtonNode(*loadScreen_, "Edit", {20, 760}, {180, 60}, "Edit", [this] { Edit(); });
  ButtonNode(*loadScreen_, "Back", {220, 760}, {180, 60}, "Back", [this] { Back(); });
}

void MakerMenu::OnDestroy() {
  if (menuInstance == this) menuInstance = nullptr;
}

void MakerMenu::Show() {
  node().SetActive(true);
  Back();
}

void MakerMenu::Back() {
  // From here until the next Load, CrosswordShow ignores its calls, so a file row cannot bring
  // back the preview that is hidden below.
  canShow_ = false;
  if (maker) maker->node().SetActive(false);
  main_->SetActive(true);
  newScreen_->SetActive(false);
  loadScreen_->SetActive(false);
}

void MakerMenu::New() {
  main_->SetActive(false);
  loadScreen_->SetActive(false);
  newScreen_->SetActive(true);
  UpdateGridNew();
}

// The preview is a real board, made again at each change of size. That is why Create has nothing
// left to build.
void MakerMenu::UpdateGridNew() {
  textH_->SetText(std::to_string(sizeNew.x));
  textV_->SetText(std::to_string(sizeNew.y));
  if (!maker) return;
  maker->NewBoard(sizeNew);
  maker->SetPreview(true);
  maker->node().SetActive(true);
}

// Both limits are exclusive: with a minimum of 2 and a maximum of 10, widths from 3 to 9 can be
// reached. A step beyond them leaves the width as it was.
void MakerMenu::ChangeSize_Horizontal(int delt) {
  const int v = sizeNew.x + delt;
  if (static_cast<float>(v) > minSize.x && static_cast<float>(v) < maxSize.x) sizeNew.x = v;
  UpdateGridNew();
}

void MakerMenu::ChangeSize_Vertical(int delt) {
  const int v = sizeNew.y + delt;
  if (static_cast<float>(v) > minSize.y && static_cast<float>(v) < maxSize.y) sizeNew.y = v;
  UpdateGridNew();
}

// The panel already holds an empty board of the chosen size, so ending the preview is enough to
// bring back the controls and start work.
void MakerMenu::Create() {
  node().SetActive(false);
  if (maker) maker->SetPreview(false);
}

// Reads the folder anew each time the screen opens. The rows' callbacks hold indices into files_,
// so the old rows are cleared before the list they refer to is replaced.
void MakerMenu::Load() {
  main_->SetActive(false);
  newScreen_->SetActive(false);
  loadScreen_->SetActive(true);
  canShow_ = true;
  studio::Clear(*list_);
  // With no choice and an empty folder, Edit returns without doing anything, besides its button
  // being disabled below.
  chosen_.reset();
  std::vector<std::string> skipped;
  files_ = ListFolder(Loader::ContentRoot() + Loader::Folder(Loader::PathType::Crosswords), &skipped);
  for (const std::string& s : skipped)
    Log::W("[Menu] [LoadFiles] : " + s);
  edit_->GetComponent<strilka::Button>()->interactable = !files_.empty();
  // Rows are 56 high and start 64 apart, so three files need 192 units.
  studio::SetRowsHeight(*list_, 64.0f * static_cast<float>(files_.size()));
  if (files_.empty()) return;
  for (size_t i = 0; i < files_.size(); ++i) {
    const ListedFile& f = files_[i];
    Node& row =
        studio::ButtonNode(*list_, "File" + std::to_string(i + 1), {20, 64.0f * static_cast<float>(i)},
                           {380, 56}, f.name, [this, i] { CrosswordShow(i); });
    row.Child("Label")->GetComponent<Text>()->alignment = TextAlign::Left;
    row.Child("Label")->rect.anchoredPosition = {56, 0};
    row.Child("Label")->rect.sizeDelta = {-150, 0};
    studio::Label(row, "Number", {10, 0}, {40, 56}, std::to_string(i + 1), 20);
    studio::Label(row, "Size", {250, 0}, {70, 56},
                  std::to_string(f.crossword.size.x) + "x" + std::to_string(f.crossword.size.y), 18);
    studio::Label(row, "Words", {320, 0}, {60, 56}, std::to_string(f.crossword.words.size()) + " w", 18);
  }
  // Previews the first file straight away, which also makes it the one Edit takes; canShow_ must
  // already be true by this point.
  CrosswordShow(0);
}

// The index is checked against the current list before use. The chosen row is recognised by its
// node name, which counts from 1, so index 0 highlights "File1".
void MakerMenu::CrosswordShow(size_t index) {
  if (!canShow_ || index >= files_.size() || !maker) return;
  chosen_ = index;
  for (size_t i = 0; i < list_->children().size(); ++i)
    if (Image* im = list_->children()[i]->GetComponent<Image>())
      im->color = (list_->children()[i]->name == "File" + std::to_string(index + 1))
                      ? Rgba{0.4f, 0.55f, 0.85f, 1}
                      : Rgba{0.27f, 0.36f, 0.55f, 1};
  maker->Open(files_[index], files_[index].name);
  maker->SetPreview(true);
  maker->node().SetActive(true);
}

// Goes on with the board already opened for the preview, without reading the file again. Temporary
// saving is set from the menu's option here, so it covers the editing and not the browsing before
// it.
void MakerMenu::Edit() {
  if (!chosen_) return;
  canShow_ = false;
  if (maker) {
    maker->tempSave = useTempSave;
    maker->SetPreview(false);
  }
  node().SetActive(false);
}

}  // namespace strilka::maker
