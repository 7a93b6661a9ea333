/*
 * Runs a small engine of its own, offscreen, with one scene that holds a Board, and lays
 * crosswords out on it for pictures or measuring. Both constructors choose a painter and fonts and
 * end in Start, which loads the scene and finds the board that the other methods fill. Show runs a
 * few frames after laying a crossword out, and Screenshot draws whatever the board holds at that
 * moment. The colour theme and the preferences are reached through process-wide instances, so they
 * are shared with the rest of the program.
 */
#include "tools/cli/board_view.h"

#include <stdexcept>

#include "platform/core/file_sprites.h"
#include "platform/fake/recording_painter.h"
#include "platform/sdl/sdl_painter.h"
#include "platform/sdl/ttf_fonts.h"
#include "platform/services/preferences.h"
#include "platform/ui/widgets.h"
#include "registry/components.h"
#include "runtime/containers.h"

namespace strilka::cli {
namespace {

// Every letter earned, or none.
class AllOrNothing : public BoardLetters {
 public:
  // The crossword is held by reference, so it must stay alive as long as the board may ask for
  // letters.
  AllOrNothing(const Crossword& c, bool solved) : crossword_(c), solved_(solved) {}
  bool CrosswordSolved() const override { return solved_; }
  std::optional<char16_t> LetterAt(Vec2i p) const override {
    if (!solved_) return std::nullopt;
    for (const Word& w : crossword_.words) {
      for (const Letter& l : w.letters) {
        // Where two words cross, the letter comes from whichever word is listed first.
        if (l.position == p) return l.Value();
      }
    }
    return std::nullopt;
  }

 private:
  const Crossword& crossword_;
  bool solved_;
};

// Called before the board or the theme is changed, so a crossword that is too large leaves the
// view as it was. The limits are also spelled out in the messages and must be changed together
// with the Board constants.
void CheckCapacity(const Crossword& c) {
  if (c.size.x < 1 || c.size.y < 1 || c.size.x > Board::kColumns || c.size.y > Board::kRows) {
    throw std::runtime_error("the board holds at most 12 x 16 cells; this crossword is " +
                             std::to_string(c.size.x) + " x " + std::to_string(c.size.y));
  }
  if (c.words.size() > static_cast<size_t>(Board::kQuestions)) {
    throw std::runtime_error("the board holds at most 30 words; this crossword has " +
                             std::to_string(c.words.size()));
  }
}

}  // namespace

BoardView::BoardView(Vec2 size, bool pixels) : size_(size) {
  // Showing a board selects a stage theme, which the game remembers; the tools must not touch the
  // player's own settings.
  static Preferences memoryOnly("");
  // The instance serves the whole process and outlives this view, which is why the object behind
  // it is static.
  Preferences::SetInstance(&memoryOnly);
  const std::string assets = STRILKA_ASSETS_DIR;
  RegisterAllComponents();
  Source::SetAssets(assets);
  if (pixels) {
    painter_ = std::make_unique<SdlPainter>(static_cast<int>(size.x), static_cast<int>(size.y));
    fonts_ =
        std::make_unique<TtfFonts>(assets + "/fonts/DejaVuSans.ttf", assets + "/fonts/DejaVuSans-Bold.ttf");
  } else {
    painter_ = std::make_unique<RecordingPainter>(size);
    fonts_ = std::make_unique<FixedFonts>();
  }
  Start(assets, {assets + "/sprites", STRILKA_ART_DIR}, "BoardView");
}

BoardView::BoardView(Vec2 size, const std::string& assets, std::vector<std::string> spriteFolders)
    : hosted_(true), size_(size) {
  painter_ = std::make_unique<SdlPainter>(static_cast<int>(size.x), static_cast<int>(size.y));
  fonts_ =
      std::make_unique<TtfFonts>(assets + "/fonts/DejaVuSans.ttf", assets + "/fonts/DejaVuSans-Bold.ttf");
  // The same board without the managers and the theme keeper the program already has.
  Start(assets, std::move(spriteFolders), "BoardPreview");
}

void BoardView::Start(const std::string& assets, std::vector<std::string> spriteFolders,
                      const std::string& scene) {
  // The order matters: the engine is handed plain pointers to the sprites and the library, so both
  // must exist before it loads the scene, and the board can be looked up only after that.
  sprites_ = std::make_unique<FileSprites>(std::move(spriteFolders));
  library_ = std::make_unique<SceneLibrary>(assets, std::vector<std::string>{scene});
  engine_ = std::make_unique<Engine>(clock_, *painter_, *fonts_);
  engine_->SetSprites(sprites_.get());
  engine_->SetSceneLibrary(library_.get());
  engine_->LoadScene(0, false);
  Frames(2);
  Node* area = engine_->Find("Play/Area");
  board_ = area ? area->GetComponent<Board>() : nullptr;
  // The other methods use `board_` without a null check; this throw is what lets them.
  if (!board_) throw std::runtime_error("the board scene has no board");
}

BoardView::~BoardView() {
  // Members are destroyed in reverse order of declaration, which would free `letters_` first while
  // the board still points at it. Dropping the engine here ends it while its letters, sprites,
  // library, fonts and painter are still there.
  engine_.reset();
}

void BoardView::Frames(int n) {
  for (int i = 0; i < n; ++i) {
    // The clock moves only here, so a layout does not depend on how fast the machine is: Frames(3)
    // is always 0.05 seconds of engine time.
    clock_.Advance(1.0 / 60);
    engine_->Frame();
  }
}

void BoardView::Show(const Crossword& crossword, const std::map<std::string, Picture>& pictures, int stage,
                     bool solved) {
  CheckCapacity(crossword);
  if (ColorManager* colors = ColorManager::Instance()) {
    colors->SetMidIndex(stage);
    // A board of its own keeper has its background set with the theme; the host's keeper draws none.
    Node* back = hosted_ ? engine_->Find("Play/Background") : nullptr;
    // The background is picked by the theme index modulo the number of textures: index 5 with 4
    // textures gives texture 1. The test for an empty list also keeps the modulo from dividing by
    // zero.
    Image* image = back ? back->GetComponent<Image>() : nullptr;
    if (image && !colors->texBack.empty())
      image->material.textures["_Tex0"] =
          colors->texBack[static_cast<size_t>(colors->Index()) % colors->texBack.size()];
  }
  letters_ = std::make_unique<AllOrNothing>(crossword, solved);
  // The new letters replace the old ones before the board is filled, and no frame runs in between,
  // so the board draws nothing with a stale pointer.
  board_->progress = letters_.get();
  board_->Init(crossword);
  board_->SetCrossword(crossword.words, pictures);
  Frames(3);
}

png::Image BoardView::Render(const Crossword& crossword, const std::map<std::string, Picture>& pictures,
                             int stage, bool solved) {
  ColorManager* colors = ColorManager::Instance();
  // Read before Show, which changes the index. It is put back only after the screenshot, so the
  // picture has the colours of `stage`.
  const int before = colors ? colors->Index() : 0;
  Show(crossword, pictures, stage, solved);
  png::Image shot = Screenshot();
  if (colors && colors->Index() != before) colors->SetMidIndex(before);
  return shot;
}

// Leaves the theme alone and runs no frames: the caller gets the layout, not a finished picture.
void BoardView::ShowWithCell(const Crossword& crossword, const std::map<std::string, Picture>& pictures,
                             float cell, float spacing) {
  CheckCapacity(crossword);
  letters_ = std::make_unique<AllOrNothing>(crossword, false);
  board_->progress = letters_.get();
  // No method of this class puts these two back, so they stay on the board for later calls.
  board_->maxCellSize = cell;
  board_->cellSpacing = spacing;
  // The huge area leaves the room on the screen out of the reckoning, so that the given cell side
  // can hold.
  board_->Init(crossword, {1e6f, 1e6f});
  board_->SetCrossword(crossword.words, pictures);
}

png::Image BoardView::Screenshot() {
  // Layout comes first, so that changes made since the last frame are in the picture; the clock
  // does not move.
  engine_->LayoutAll();
  engine_->DrawAll();
  return painter_->Screenshot();
}

}  // namespace strilka::cli
