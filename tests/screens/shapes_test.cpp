// Every screen shape, in the game's own main scene: the board fills the space it has, from a phone to a
// landscape desktop window, its clues fit as they do on a phone, and on a wide screen word entry takes
// the other side with the board still in sight.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "content/cached_data.h"
#include "content/storage_helper.h"
#include "economy/ads_manager.h"
#include "model/text_helper.h"
#include "platform/base/process_state.h"
#include "platform/sdl/sdl_painter.h"
#include "platform/services/preferences.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/containers.h"
#include "runtime/settings.h"
#include "screens/init_it.h"
#include "screens/input_screen.h"
#include "screens/localization.h"
#include "screens/playground.h"
#include "support/player_data.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

// A node's drawn rectangle in window pixels.
Rect PixelsOf(const Node& n) {
  const RectTransform& r = n.rect;
  const Vec2 a = r.localToPixels.Apply({r.rect.x, r.rect.y});
  const Vec2 b = r.localToPixels.Apply({r.rect.x + r.rect.width, r.rect.y + r.rect.height});
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

bool Overlap(const Rect& p, const Rect& q) {
  return p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height && q.y < p.y + p.height;
}

// One crossword of each stage's size, from the test fixtures.
const CrossId kStages[] = {{Language::UA, Stage::Easy, 1},
                           {Language::UA, Stage::Normal, 1},
                           {Language::RU, Stage::Hard, 0},
                           {Language::UA, Stage::Extra, 0}};

struct Shapes : ::testing::Test {
  testing::DataFolder data;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<testing::TestHost> host;

  void SetUp() override {
    testing::StartPlayerData(data, prefs);
    Source::SetAssets(STRILKA_ASSETS_DIR);
    Localization::Install();
    for (const CrossId& id : kStages) {
      std::filesystem::copy_file(std::string(STRILKA_FIXTURES_DIR) + "/" + id.FileName() + ".bytes",
                                 data.Content("Crosswords/" + id.FileName() + ".bytes"));
    }
  }
  void TearDown() override {
    host.reset();
    AdsManager::Reset();
    StorageHelper::Reset();
    CachedData::Reset();
    TextHelper::SetLocalizer(nullptr);
    Settings::Reset();
    Preferences::SetInstance(nullptr);
    ProcessState::ResetAll();
  }
  // The main scene on a screen of `size` pixels.
  void Start(Vec2 size) {
    host = std::make_unique<testing::TestHost>(true, size);
    // Frames of a tenth of a second: the layout is what is looked at, not the animations.
    host->driver = std::make_unique<Driver>(*host->engine, &host->clock, 0.1);
    InitIt::Initited = true;  // as after the start scene
    host->engine->LoadScene(1, false);
    host->Advance(1.0);
  }
  void Play(const CrossId& id) {
    MenuManager& menu = *MenuManager::Instance();
    while (menu.Current() != ScreenType::Main) {
      menu.Back();
      host->Advance(0.5);
    }
    Progress::SelectLanguage(id.Language);
    CachedData::SelectCrossword(id);
    menu.OpenScreen(ScreenType::Playground, true);
    host->Advance(0.5);
  }
  Rect Screen() const {
    const Vec2 s = host->engine->painter().OutputSize();
    return {0, 0, s.x, s.y};
  }
  // The board's grid against the screen's smaller side, in the direction that limits the board: the one
  // in which the grid comes nearest to the edges of the space it has.
  float BoardShare() const {
    const Board& board = *Playground::Instance()->board;
    const Rect grid = PixelsOf(board.grid->node()), space = PixelsOf(board.node()), screen = Screen();
    const float side = grid.width / space.width > grid.height / space.height ? grid.width : grid.height;
    return side / std::min(screen.width, screen.height);
  }
  // Which clues of the board in play fit their cells at the readable size.
  static std::vector<bool> CluesFit() {
    std::vector<bool> fits;
    for (const BoardClue& c : Playground::Instance()->board->state.clues)
      fits.push_back(c.fits);
    return fits;
  }
};

struct Shape {
  const char* name;
  Vec2 size;
};
const Shape kShapes[] = {{"phone 9:16", {540, 960}},     {"tall phone 9:19.5", {1080, 2340}},
                         {"tablet 3:4", {1536, 2048}},   {"small tablet 3:4", {768, 1024}},
                         {"tablet 4:3", {2048, 1536}},   {"desktop 16:9", {1920, 1080}},
                         {"desktop 16:10", {1280, 800}}, {"ultra-wide window", {2560, 600}}};

TEST_F(Shapes, TheBoardFillsTheScreenAndItsCluesFitAsOnAPhone) {
  // What fits on the phone the layout was made for.
  std::map<int64_t, std::vector<bool>> onPhone;
  Start({540, 960});
  for (const CrossId& id : kStages) {
    Play(id);
    onPhone[id.Hash()] = CluesFit();
  }
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    Start(shape.size);
    for (const CrossId& id : kStages) {
      SCOPED_TRACE(id.FileName());
      Play(id);
      EXPECT_GE(BoardShare(), 0.8f);
      const Rect grid = PixelsOf(Playground::Instance()->board->grid->node());
      const Rect screen = Screen();
      EXPECT_TRUE(grid.x >= 0 && grid.y >= 0 && grid.x + grid.width <= screen.width + 0.5f &&
                  grid.y + grid.height <= screen.height + 0.5f);
      const std::vector<bool> fits = CluesFit(), expected = onPhone[id.Hash()];
      for (size_t i = 0; i < fits.size() && i < expected.size(); ++i)
        EXPECT_TRUE(fits[i] || !expected[i]) << "clue " << i;
    }
  }
}

TEST_F(Shapes, AResizedWindowRefitsTheBoardInPlay) {
  Start({540, 960});
  Play(kStages[0]);
  const float phone = PixelsOf(Playground::Instance()->board->grid->node()).height;
  for (Vec2 size : {Vec2{1920, 1080}, Vec2{540, 960}}) {
    dynamic_cast<SdlPainter&>(host->engine->painter())
        .ResizeOffscreen(static_cast<int>(size.x), static_cast<int>(size.y));
    host->Advance(0.1);
    EXPECT_GE(BoardShare(), 0.8f) << size.x << "x" << size.y;
  }
  EXPECT_FLOAT_EQ(PixelsOf(Playground::Instance()->board->grid->node()).height, phone);
}

// On a wide screen the board stays drawn while word entry, its clue and its keyboard take the other
// side; on a phone word entry has the screen to itself.
TEST_F(Shapes, OnAWideScreenWordEntryOpensBesideTheBoard) {
  struct Case {
    Vec2 size;
    bool beside;
  };
  const Case cases[] = {
      {{540, 960}, false}, {{1536, 2048}, false}, {{1920, 1080}, true}, {{1280, 800}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.size.x)) + "x" +
                 std::to_string(static_cast<int>(c.size.y)));
    Start(c.size);
    Play(kStages[0]);
    Playground& ground = *Playground::Instance();
    const Word& word = CachedData::Crossword()->words.front();
    ground.board->OnCellQuestion(word.question.position, &word);
    host->Advance(0.6);
    MenuManager& menu = *MenuManager::Instance();
    ASSERT_EQ(menu.Current(), ScreenType::Input);
    EXPECT_EQ(ground.canvas->enabled(), c.beside);
    if (c.beside) {
      InputScreen& input = *menu.GetScreen<InputScreen>(ScreenType::Input);
      const Rect board = PixelsOf(ground.board->grid->node());
      EXPECT_GE(BoardShare(), 0.8f);
      for (Node* part : {input.contentTr, &input.inputLetterGroup->node(), &input.keyboards[0]->node()})
        EXPECT_FALSE(Overlap(board, PixelsOf(*part))) << part->name;
      // The board takes no taps while word entry is open.
      EXPECT_FALSE(ground.graphicRaycaster->enabled());
    }
    // Back on the play screen, and from word entry onto another screen the board goes.
    menu.Back();
    host->Advance(0.6);
    EXPECT_EQ(menu.Current(), ScreenType::Playground);
    EXPECT_TRUE(ground.canvas->enabled());
    ground.board->OnCellQuestion(word.question.position, &word);
    host->Advance(0.6);
    menu.OpenScreen(ScreenType::Store, true);
    host->Advance(0.6);
    EXPECT_FALSE(ground.canvas->enabled());
  }
}

}  // namespace
}  // namespace strilka
