/*
 * Shows the board being made as a player's phone would, in a sheet laid over the workbench. Render
 * turns the board into a Crossword, has an offscreen BoardView draw it into shot_ and calls Build,
 * which lays out the sheet from shot_ and problem_. The size and solved buttons flip a flag and go
 * through Render again, while a window resize needs Build alone. Open and Close switch the sheet,
 * not the component's node, so Update still hears F5 when the preview is closed.
 */
#include "studio/generator/gen_preview.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "model/cross_id.h"
#include "model/texture_helper.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/file_sprites.h"
#include "platform/ui/widgets.h"
#include "runtime/containers.h"
#include "studio/generator/gen_board.h"
#include "studio/generator/gen_cross.h"
#include "studio/generator/gen_look.h"
#include "studio/generator/gen_panel.h"
#include "studio/studio_ui.h"
#include "tools/cli/board_view.h"

namespace strilka::Generator {

namespace {

GenPreview* previewInstance = nullptr;

constexpr Vec2 kSmall{540, 960}, kLarge{1080, 1920};
// The controls' column on the right, the margin round the phone and the phone's bezel, in layout units.
constexpr float kColumn = 380, kMargin = 30, kBezel = 14, kOutline = 2;

// The board as the player would get it: every slot that is a word (two cells and a clue area), its open
// cells blank. `left` counts the slots left out.
Crossword BoardCrossword(GenPanel& bench, std::map<std::string, Picture>& pictures, int& left) {
  GenManager& board = bench.board();
  std::vector<Word> words;
  left = 0;
  for (const auto& w : board.Words()) {
    Word word;
    // A slot that does not make a word is counted, not treated as an error; Render turns the count
    // into the note beside the phone.
    if (!TryGetCrossWord(board, *w, word, nullptr)) {
      ++left;
      continue;
    }
    for (Letter& l : word.letters)
      if (l.value == board.DOT) l.value = u' ';
    words.push_back(std::move(word));
    // emplace keeps the first picture of a name; further slots that share the name add nothing.
    if (const Picture* p = TryGetTexture(*w, nullptr)) pictures.emplace(p->name, *p);
  }
  // The name's language picks the hyphenation: the opened crossword's, else the word inspector's.
  std::string name = bench.crossLook().CrossName;
  // The language is the part before the first underscore, or the whole name if it has none. When
  // that is no language, a name is made up from the inspector's language and the board's stage,
  // ending in _0.
  if (!ParseLanguage(name.substr(0, name.find('_'))))
    name = std::string(LanguageName(bench.wordLook().filter.language)) + "_" + GenStageName(board.stage()) +
           "_0";
  return Crossword(name, board.boardSize(), std::move(words));
}

}  // namespace

GenPreview* GenPreview::Instance() {
  return previewInstance;
}

GenPreview::GenPreview() = default;
GenPreview::~GenPreview() = default;

void GenPreview::DeclareProperties(Props<GenPreview>& p) {
  p.Base<Component>();
  p.Add("bench", &GenPreview::bench);
}

void GenPreview::Awake() {
  previewInstance = this;
  sheet_ = &studio::Fill(node(), "Sheet");
  sheet_->SetActive(false);
}

void GenPreview::OnDestroy() {
  // A later instance may have taken the place; it is left there.
  if (previewInstance == this) previewInstance = nullptr;
  view_.reset();
}

bool GenPreview::IsOpen() const {
  return sheet_ && sheet_->activeSelf();
}

void GenPreview::Update() {
  Input& input = engine().input();
  if (IsOpen()) {
    // Closing and opening sit in separate branches, so one press of F5 cannot do both in a frame.
    if (input.BackPressed() || input.KeyPressed(Key::F5)) {
      Close();
      return;
    }
    // The window changed shape: the phone is fitted to it again.
    if (engine().CanvasSize() != builtFor_) Build();
  } else if (bench && bench->node().ActiveInHierarchy() && input.KeyPressed(Key::F5)) {
    Open();
  }
}

void GenPreview::Open() {
  if (!bench || !sheet_) return;
  sheet_->SetActive(true);
  Render();
}

void GenPreview::Close() {
  if (sheet_) sheet_->SetActive(false);
  // The offscreen board holds a whole engine: kept only while it is looked at.
  view_.reset();
}

void GenPreview::Render() {
  const Vec2 size = large_ ? kLarge : kSmall;
  // Emptied first, so that a board that fails to draw shows the empty panel rather than the
  // previous picture.
  shot_ = {};
  problem_.clear();
  try {
    std::map<std::string, Picture> pictures;
    int left = 0;
    const Crossword crossword = BoardCrossword(*bench, pictures, left);
    if (left > 0)
      problem_ = std::to_string(left) + (left == 1 ? " slot" : " slots") + " without a clue area left out";
    // The play board fits itself to its screen's pixels: another phone is another offscreen board.
    if (!view_ || view_->Size() != size) {
      // The old board is let go before the new one is made; assigning alone would hold two engines
      // at once for a moment.
      view_.reset();
      std::vector<std::string> folders;
      if (auto* sprites = dynamic_cast<FileSprites*>(engine().sprites())) folders = sprites->folders();
      view_ = std::make_unique<cli::BoardView>(size, Source::Assets(), folders);
    }
    shot_ = view_->Render(crossword, pictures, static_cast<int>(crossword.difficulty()), solved_);
  } catch (const std::exception& e) {
    problem_ = std::string("Cannot show the board: ") + e.what();
    Log::W("[Preview] " + problem_);
  }
  // Runs after a failure too, so the sheet shows the reason.
  Build();
}

void GenPreview::Build() {
  using namespace studio;
  Clear(*sheet_);
  const Vec2 canvas = engine().CanvasSize();
  // Update compares this with the canvas size to know when to lay the sheet out again.
  builtFor_ = canvas;
  Panel(*sheet_, "Backdrop", {0, 0}, canvas, {0.05f, 0.06f, 0.08f, 1}, true);
  const Vec2 phone = large_ ? kLarge : kSmall;
  // Fitted into what the controls leave, never larger than the phone's own pixels.
  const float pixelsPerUnit = std::max(engine().CanvasScale(), 1e-3f);
  const Vec2 area{canvas.x - kColumn - 2 * kMargin - 2 * kBezel, canvas.y - 2 * kMargin - 2 * kBezel};
  // Layout units per phone pixel: the tighter of width and height, capped at one window pixel per
  // phone pixel. On a 1920 × 1080 canvas at scale 1 the area is 1452 × 992; the small phone could
  // grow by 992 / 960, about 1.03, so the cap of 1 holds: the screen is 540 × 960 and sits at
  // {500, 60}.
  const float fit = std::min({area.x / phone.x, area.y / phone.y, 1 / pixelsPerUnit});
  const Vec2 screen{std::floor(phone.x * fit), std::floor(phone.y * fit)};
  const Vec2 at{std::round(kMargin + kBezel + (area.x - screen.x) / 2),
                std::round(kMargin + kBezel + (area.y - screen.y) / 2)};
  // Outline, bezel and screen are added from the largest to the smallest, as each covers the
  // middle of the one before.
  Panel(*sheet_, "Outline", {at.x - kBezel - kOutline, at.y - kBezel - kOutline},
        {screen.x + 2 * (kBezel + kOutline), screen.y + 2 * (kBezel + kOutline)}, {0.5f, 0.53f, 0.6f, 1});
  Panel(*sheet_, "Bezel", {at.x - kBezel, at.y - kBezel}, {screen.x + 2 * kBezel, screen.y + 2 * kBezel},
        {0.02f, 0.02f, 0.03f, 1});
  Node& shown = Box(*sheet_, "Screen", at, screen);
  if (shot_.width > 0) {
    // Scaled here, smoothly, to the pixels it takes on the window.
    Picture picture{"preview", shot_.width, shot_.height, shot_.rgba};
    // Layout units to window pixels, with a floor of 1 for a window too small to show the phone.
    const int w = std::max(1, static_cast<int>(std::lround(screen.x * pixelsPerUnit)));
    const int h = std::max(1, static_cast<int>(std::lround(screen.y * pixelsPerUnit)));
    if (static_cast<uint32_t>(w) != picture.width || static_cast<uint32_t>(h) != picture.height)
      TextureHelper::Scale(picture, w, h, true);
    RawImage& image = shown.AddComponent<RawImage>();
    image.raycastTarget = false;
    image.SetPicture(picture);
  } else {
    Panel(shown, "Empty", {0, 0}, screen, {0.12f, 0.13f, 0.16f, 1});
  }
  const float x = canvas.x - kColumn;
  Label(*sheet_, "Title", {x, 30}, {kColumn - 30, 44}, "Preview", 30);
  Text& what = Label(*sheet_, "What", {x, 80}, {kColumn - 30, 60},
                     "The play screen of a " + std::to_string(static_cast<int>(phone.x)) + " × " +
                         std::to_string(static_cast<int>(phone.y)) + " phone, shown at " +
                         std::to_string(static_cast<int>(std::lround(fit * pixelsPerUnit * 100))) + " %",
                     18, {0.65f, 0.68f, 0.75f, 1});
  what.wrap = true;
  what.alignment = TextAlign::TopLeft;
  // The labels of this button and the next name the present setting, not what a tap gives.
  ButtonNode(
      *sheet_, "Size", {x, 150}, {kColumn - 30, 48}, large_ ? "1080 × 1920" : "540 × 960",
      [this] {
        large_ = !large_;
        Render();
      },
      20);
  ButtonNode(
      *sheet_, "Solved", {x, 208}, {kColumn - 30, 48}, solved_ ? "Solved" : "Unsolved",
      [this] {
        solved_ = !solved_;
        Render();
      },
      20);
  ButtonNode(
      *sheet_, "Close", {x, 266}, {kColumn - 30, 48}, "Close", [this] { Close(); }, 20);
  Text& note = Label(*sheet_, "Note", {x, 330}, {kColumn - 30, 90}, problem_, 18, {1, 0.45f, 0.4f, 1});
  note.wrap = true;
  note.alignment = TextAlign::TopLeft;
  Text& keys = Label(*sheet_, "Keys", {x, 430}, {kColumn - 30, 60}, "F5 or Escape closes the preview.", 18,
                     {0.65f, 0.68f, 0.75f, 1});
  keys.wrap = true;
  keys.alignment = TextAlign::TopLeft;
}

}  // namespace strilka::Generator
