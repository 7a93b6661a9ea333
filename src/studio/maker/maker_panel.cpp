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

MakerPanel* panelInstance = nullptr;
MakerMenu* menuInstance = nullptr;

const Rgba kRed{1, 0, 0.1f, 1}, kCyan{0, 1, 1, 1};
constexpr Vec2 kBoardAt{440, 20}, kBoardArea{640, 960};

// A maker cell takes the pointer and tells the board.
class CellInput : public Component, public PointerHandler {
 public:
  Board* board = nullptr;
  Vec2i id;
  unsigned PointerEvents() const override { return kPointerDown | kPointerUp | kPointerEnter; }
  void OnPointerDown(PointerEvent&) override { board->OnCellDown(id); }
  void OnPointerEnter(PointerEvent&) override { board->OnCellEnter(id); }
  void OnPointerUp(PointerEvent&) override { board->OnCellUp(id); }
};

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
  cellsNode_ = &Fill(*boardNode_, "Cells");
  cluesNode_ = &Fill(*boardNode_, "Clues");
  wordsNode_ = &Box(n, "Words", {1100, 20}, {480, 960});
  controls_ = &Panel(n, "Controls", {0, 0}, {420, 1000}, {0.11f, 0.13f, 0.17f, 1});
  Label(*controls_, "Title", {20, 16}, {380, 44}, "Crossword maker", 30);
  name_ = &Field(*controls_, "Name", {20, 76}, {380, 48}, "Crossword name");
  file_ = &Field(*controls_, "File", {20, 136}, {380, 48}, "File name, or a path to a .bytes file");
  ButtonNode(*controls_, "Save", {20, 196}, {180, 52}, "Save", [this] { Save(); });
  ButtonNode(*controls_, "Exit", {220, 196}, {180, 52}, "Exit", [this] {
    tempSave = false;
    if (onExit) onExit();
  });
  feedback_ = &Label(*controls_, "Feedback", {20, 256}, {380, 70}, "", 20);
  feedback_->wrap = true;
  ButtonNode(*controls_, "AddWord", {20, 336}, {380, 56}, "Add word", [this] { board.AddWord(); });
  ButtonNode(*controls_, "Undo", {20, 404}, {180, 48}, "Undo", [this] { board.Undo(); });
  ButtonNode(*controls_, "Redo", {220, 404}, {180, 48}, "Redo", [this] { board.Redo(); });
  count_ = &Label(*controls_, "Count", {20, 464}, {380, 40}, "0 words");
  Text& help = Label(*controls_, "Help", {20, 520}, {380, 300},
                     "Add word, then drag the answer's cells, type each letter and confirm it with Space, "
                     "then drag the clue's cells. Escape drops the word being made; Ctrl+Z and "
                     "Ctrl+Shift+Z undo and redo the last word added or removed.",
                     18, {0.65f, 0.68f, 0.75f, 1});
  help.wrap = true;
  help.alignment = TextAlign::TopLeft;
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
  NewBoard({6, 6});
}

void MakerPanel::OnDestroy() {
  if (panelInstance == this) panelInstance = nullptr;
}

void MakerPanel::NewBoard(Vec2i size) {
  board.Init(size);
  loaded_.clear();
  savedPath_.clear();
  if (name_) name_->SetText("");
  if (file_) file_->SetText("");
  Feedback("", kCyan);
  BuildBoard();
}

void MakerPanel::Open(const ListedFile& file, const std::string& fileField) {
  board.Init(file.crossword);
  loaded_ = file.pictures;
  savedPath_ = file.path;
  name_->SetText(file.crossword.name);
  file_->SetText(fileField);
  Feedback("", kCyan);
  BuildBoard();
}

void MakerPanel::SetPreview(bool preview) {
  controls_->SetActive(!preview), wordsNode_->SetActive(!preview);
}

const std::string& MakerPanel::feedback() const {
  return feedback_->text();
}

void MakerPanel::Feedback(const std::string& text, Rgba color) {
  feedback_->color = color;
  feedback_->SetText(text);
}

void MakerPanel::BuildBoard() {
  studio::Clear(*cellsNode_);
  cellNodes_.clear();
  cellLetters_.clear();
  const Vec2i size = board.boardSize();
  // The cell side that lets the whole board fit its area, never larger than the layout's.
  shown_ = std::min({cellSize, (kBoardArea.x + cellSpacing) / static_cast<float>(size.x) - cellSpacing,
                     (kBoardArea.y + cellSpacing) / static_cast<float>(size.y) - cellSpacing});
  shown_ = std::floor(shown_);
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y) {
      Text* letter = nullptr;
      Node& c = studio::BoardCell(*cellsNode_, {x, y}, shown_, cellSpacing, colorNormal[0], letter);
      auto& in = c.AddComponent<CellInput>();
      in.board = &board;
      in.id = {x, y};
      cellNodes_.push_back(&c);
      cellLetters_.push_back(letter);
    }
  wordsShown_.clear();
  cluesShown_.clear();
  Redraw();
}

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

std::optional<Vec2> MakerPanel::CellPixels(Vec2i id) const {
  const Vec2i size = board.boardSize();
  if (id.x < 0 || id.y < 0 || id.x >= size.x || id.y >= size.y) return std::nullopt;
  return studio::CentrePixels(*cellNodes_[static_cast<size_t>(id.x * size.y + id.y)]);
}

void MakerPanel::Redraw() {
  const Vec2i size = board.boardSize();
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y) {
      const size_t i = static_cast<size_t>(x * size.y + y);
      const Cell& c = *board.At({x, y});
      Image* image = cellNodes_[i]->GetComponent<Image>();
      if (c.Color != CellColor::Rewrite) image->color = ColorOf(c);
      image->raycastTarget = c.raycast;
      cellLetters_[i]->SetText(c.Letter ? text::Utf16ToUtf8(c.Letter) : std::string());
    }
  count_->SetText(std::to_string(board.words().size()) + (board.words().size() == 1 ? " word" : " words"));
  const std::string words = Signature();
  if (words != wordsShown_) {
    wordsShown_ = words;
    RebuildWords();
  }
  std::string clues;
  for (const WordItem& w : board.words())
    clues += std::to_string(w.id) + TypeName(w.type) + w.question + "\x1f" + std::to_string(board.toggled());
  if (clues != cluesShown_) {
    const bool first = cluesShown_.empty() && clues.empty();
    cluesShown_ = clues;
    RebuildClues();
    if (!first) SaveTemp();
  }
}

// What the word list shows besides the clue fields (which keep their own text while the author types).
std::string MakerPanel::Signature() const {
  std::string s;
  for (const WordItem& w : board.words()) {
    s += std::to_string(w.id) + ":" + std::to_string(w.number) + TypeName(w.type);
    for (char16_t c : w.letters)
      s += text::Utf16ToUtf8(c);
    s += w.id == board.toggled() ? "*" : "";
    s += ";";
  }
  return s;
}

void MakerPanel::RebuildWords() {
  using namespace studio;
  Clear(*wordsNode_);
  float y = 0;
  for (const WordItem& w : board.words()) {
    if (y > 960 - 88) break;  // the rows that fit; the others are on the board
    const int id = w.id;
    const bool on = board.toggled() == id;
    Node& row = Panel(*wordsNode_, "Word" + std::to_string(w.number), {0, y}, {480, 88},
                      on ? Rgba{0.25f, 0.3f, 0.42f, 1} : Rgba{0.15f, 0.17f, 0.22f, 1});
    ButtonNode(row, "Pick", {8, 8}, {56, 72}, std::to_string(w.number),
               [this, id, on] { board.Toggle(id, !on); });
    std::u16string letters(w.letters.begin(), w.letters.end());
    Label(row, "Letters", {74, 6}, {256, 36}, text::Utf16ToUtf8(letters), 22);
    ButtonNode(
        row, "Type", {340, 6}, {132, 36}, TypeName(w.type), [this, id] { board.TypeRight(id); }, 20);
    InputField& clue = Field(row, "Clue", {74, 46}, {330, 36}, "Clue text or picture name", 18);
    clue.SetText(w.question);
    clue.onValueChanged.Add([this, id](const std::string& s) { board.SetQuestion(id, s); });
    ButtonNode(row, "Remove", {412, 46}, {60, 36}, "×", [this, id] { board.RemoveWord(id); });
    y += 96;
  }
}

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
  if (name.find_first_of("/\\") != std::string::npos || name.front() == '.') return nullptr;
  auto it = folderPictures_.find(name);
  if (it == folderPictures_.end()) it = folderPictures_.emplace(name, ResHelper::LoadSprite(name)).first;
  return it->second ? &*it->second : nullptr;
}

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
  studio::Clear(*cluesNode_);
  clueWords_.clear();
  clueWords_.reserve(board.words().size());
  for (const WordItem& w : board.words())
    clueWords_.emplace_back(w.GetQuestion(), w.GetLetters());
  for (size_t i = 0; i < board.words().size(); ++i) {
    const WordItem& w = board.words()[i];
    if (w.cellsForQuestion.empty()) continue;
    Node* n =
        studio::PlaceClueCell(*cluesNode_, "Q" + std::to_string(w.number), clueWords_[i],
                              w.type == Question::Type::Image ? PictureFor(w) : nullptr, shown_, cellSpacing);
    if (!n) return;
    if (board.toggled() == w.id) n->rect.localScale = {1.04f, 1.04f, 1};
  }
}

void MakerPanel::Update() {
  Input& in = engine().input();
  const bool typing = name_->focused() || file_->focused() || [this] {
    std::vector<InputField*> fields;
    wordsNode_->GetComponentsInChildren(fields);
    return std::ranges::any_of(fields, [](InputField* f) { return f->focused(); });
  }();
  if (controls_->activeSelf() && !question_->activeSelf()) {
    FrameKeys keys;
    if (!typing) keys.typed = in.TypedText();
    keys.spaceDown = in.KeyPressed(Key::Space);
    for (Key k : {Key::Space, Key::Enter, Key::Backspace, Key::Tab, Key::Back, Key::Ctrl, Key::Shift, Key::Z})
      keys.anyKeyHeld = keys.anyKeyHeld || in.KeyHeld(k);
    keys.escape = in.BackPressed();
    // The letters taken are those of the crossword's language, which its name gives (UA otherwise).
    const std::optional<CrossId> named = CrossIdFromFileName(Trimmed(name_->text()));
    board.language = named ? named->Language : Language::UA;
    board.Step(keys);
    if (!typing && in.KeyHeld(Key::Ctrl) && in.KeyPressed(Key::Z))
      in.KeyHeld(Key::Shift) ? board.Redo() : board.Undo();
  }
  Redraw();
}

void MakerPanel::Save() {
  Feedback("", kCyan);
  const std::string fileField = Trimmed(file_->text());
  if (fileField.empty()) {
    Feedback("Enter File Name!", kRed);
    return;
  }
  // A plain name is a file of the local crossword folder; anything with a slash is a path.
  const bool isPath = fileField.find('/') != std::string::npos;
  const std::string path = isPath ? fileField : LocalFile(fileField);
  if (path.empty()) {
    Feedback("Not saved: \"" + fileField + "\" is not a file name", kRed);
    return;
  }
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && path != savedPath_) {
    pendingPath_ = path;
    questionText_->SetText("The file " + fileField + " exists. Overwrite it?");
    question_->SetActive(true);
    return;
  }
  Write(path, false);
}

void MakerPanel::Write(const std::string& path, bool) {
  const std::string name = name_->text();
  try {
    SaveFile(path, board.ToCrossword(name), Pictures());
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
  list_ = &Box(*loadScreen_, "Files", {0, 0}, {420, 740});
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

void MakerMenu::UpdateGridNew() {
  textH_->SetText(std::to_string(sizeNew.x));
  textV_->SetText(std::to_string(sizeNew.y));
  if (!maker) return;
  maker->NewBoard(sizeNew);
  maker->SetPreview(true);
  maker->node().SetActive(true);
}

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

void MakerMenu::Create() {
  node().SetActive(false);
  if (maker) maker->SetPreview(false);
}

void MakerMenu::Load() {
  main_->SetActive(false);
  newScreen_->SetActive(false);
  loadScreen_->SetActive(true);
  canShow_ = true;
  studio::Clear(*list_);
  chosen_.reset();
  std::vector<std::string> skipped;
  files_ = ListFolder(Loader::ContentRoot() + Loader::Folder(Loader::PathType::Crosswords), &skipped);
  for (const std::string& s : skipped)
    Log::W("[Menu] [LoadFiles] : " + s);
  edit_->GetComponent<strilka::Button>()->interactable = !files_.empty();
  if (files_.empty()) return;
  for (size_t i = 0; i < files_.size() && i < 11; ++i) {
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
  CrosswordShow(0);
}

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
