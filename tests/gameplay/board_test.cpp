// The board's layout, its letter and clue cells, the arrow rules and the stage themes.

#include "gameplay/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "gameplay/arrow.h"
#include "gameplay/cell_q.h"
#include "model/stream_names.h"
#include "platform/base/process_state.h"
#include "platform/formats/png.h"
#include "platform/services/preferences.h"
#include "playerdata/progress.h"
#include "registry/components.h"
#include "runtime/containers.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::TestHost;

Word MakeWord(Vec2i clue, Vec2i clueSize, Vec2i first, Vec2i step, int length,
              Question::Type type = Question::Type::Text, std::string content = "clue") {
  std::vector<Letter> letters;
  for (int i = 0; i < length; ++i)
    letters.emplace_back(Vec2i{first.x + step.x * i, first.y + step.y * i}, u'а');
  return Word(Question(clue, clueSize, type, std::move(content)), std::move(letters));
}

constexpr Vec2i kRight{1, 0}, kDown{0, 1};

TEST(ArrowRules, EveryRuleAndItsPicture) {
  const int N = 24, Q = N / 4;
  struct Case {
    const char* name;
    Word word;
    int rule;
    Vec2i side;
    int sprite;
  };
  const Case cases[] = {
      {"right of the clue, running right: straight",
       MakeWord({0, 0}, {1, 1}, {1, 0}, kRight, 3),
       2,
       {1, 0},
       0},
      {"right of the clue, running down: bent at the start",
       MakeWord({0, 0}, {1, 1}, {1, 0}, kDown, 3),
       2,
       {1, 0},
       1},
      {"directly above, running right",
       MakeWord({3, 2}, {1, 1}, {3, 1}, kRight, 3),
       1,
       {0, 1},
       1 + Q + 2 * Q},
      {"below a picture clue, running down",
       MakeWord({0, 0}, {2, 2}, {1, 2}, kDown, 3),
       1,
       {0, -1},
       0 + 2 * Q},
      {"left of the clue, running down", MakeWord({3, 3}, {1, 1}, {2, 3}, kDown, 3), 2, {-1, 0}, 1 + Q},
      {"last letter above, the word running down to the clue",
       MakeWord({2, 5}, {1, 1}, {2, 1}, kDown, 4),
       3,
       {0, 1},
       0 + Q + 2 * Q},
      {"last letter left, running right towards the clue",
       MakeWord({5, 0}, {1, 1}, {1, 0}, kRight, 4),
       4,
       {-1, 0},
       0 + Q},
      {"a middle letter beside a vertical word", MakeWord({0, 1}, {1, 1}, {1, 0}, kDown, 3), 5, {1, 0}, 3},
      {"a middle letter above a horizontal word",
       MakeWord({2, 2}, {1, 1}, {1, 1}, kRight, 3),
       5,
       {0, 1},
       3 + Q + 2 * Q},
      {"first letter diagonal, running down", MakeWord({0, 0}, {1, 1}, {1, 1}, kDown, 3), 6, {1, -1}, 4},
      {"first letter diagonal up-right, running right",
       MakeWord({0, 3}, {1, 1}, {1, 2}, kRight, 3),
       6,
       {1, 1},
       4 + Q + 2 * Q},
      {"last letter diagonal", MakeWord({5, 5}, {1, 1}, {4, 1}, kDown, 4), 7, {-1, 1}, 5 + Q},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = PlaceArrow(c.word.question, c.word.letters, 100, 4, N);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->rule, c.rule);
    EXPECT_EQ(a->side, c.side);
    EXPECT_EQ(a->sprite, c.sprite);
    EXPECT_EQ(a->diagonal, c.rule >= 6);
  }
  // Far from the clue: no rule applies and the arrow is left as it was.
  Word far = MakeWord({0, 0}, {1, 1}, {5, 5}, kRight, 3);
  EXPECT_FALSE(PlaceArrow(far.question, far.letters, 100, 4, N).has_value());
}

TEST(ArrowRules, PlateAndIconGeometry) {
  const float c = 100, s = 4;
  Word side = MakeWord({0, 0}, {1, 1}, {1, 0}, kRight, 3);
  auto a = *PlaceArrow(side.question, side.letters, c, s, 24);
  EXPECT_EQ(a.plateSize, (Vec2{25, 50}));
  // c/2 + (c + s) − ((1 − 0.25)/2·c + s + 1) − 3.5, and −c/2.
  EXPECT_FLOAT_EQ(a.plateCenter.x, 50 + 104 - (37.5f + 5) - 3.5f);
  EXPECT_FLOAT_EQ(a.plateCenter.y, -50);
  EXPECT_EQ(a.iconPivot, (Vec2{0, 0.5f}));
  EXPECT_EQ(a.iconOffsetMin, (Vec2{-1, -9}));
  EXPECT_EQ(a.iconOffsetMax, (Vec2{17, 9}));

  Word diag = MakeWord({0, 0}, {1, 1}, {1, 1}, kDown, 3);
  auto d = *PlaceArrow(diag.question, diag.letters, c, s, 24);
  EXPECT_EQ(d.plateSize, (Vec2{40, 40}));
  EXPECT_FLOAT_EQ(d.plateCenter.x, 4 + 50 + 104 - (50 + 5));
  EXPECT_FLOAT_EQ(d.plateCenter.y, -4 - 104 - 50 + (50 + 5));
  EXPECT_EQ(d.iconPivot, (Vec2{0, 1}));
  EXPECT_EQ(d.iconOffsetMin, (Vec2{1, -26}));
  EXPECT_EQ(d.iconOffsetMax, (Vec2{26, -1}));
  EXPECT_EQ(d.diagonalBack, 0);

  // A small cell (landscape) keeps the proportions: the offsets shrink with it, the fractions stay.
  auto small = *PlaceArrow(side.question, side.letters, 30, 4, 24);
  EXPECT_EQ(small.plateSize, (Vec2{7.5f, 15}));
  EXPECT_FLOAT_EQ(small.iconOffsetMax.x, 17 * 0.3f);
  EXPECT_FLOAT_EQ(small.iconOffsetMin.y, -9 * 0.3f);
  auto smallDiag = *PlaceArrow(diag.question, diag.letters, 30, 4, 24);
  EXPECT_FLOAT_EQ(smallDiag.iconOffsetMin.y, -26 * 0.3f);
}

// The board scene with its pools, stage themes and a progress to show.
struct BoardScene {
  explicit BoardScene(bool pixels = false) : host(pixels) { Load(); }
  TestHost host;
  Board* board = nullptr;
  class Progress : public BoardLetters {
   public:
    bool all = false;
    std::map<Vec2i, char16_t> letters;
    bool CrosswordSolved() const override { return all; }
    std::optional<char16_t> LetterAt(Vec2i p) const override {
      auto it = letters.find(p);
      return it == letters.end() ? std::nullopt : std::optional<char16_t>(it->second);
    }
  } progress;
  void Load() {
    RegisterAllComponents();
    Source::SetAssets(STRILKA_ASSETS_DIR);
    testing::TempDir prefsDir;
    host.LoadText(testing::ReadFile(std::string(STRILKA_ASSETS_DIR) + "/scenes/BoardView.json"));
    host.Frame();
    board = host.At("Play/Area").GetComponent<Board>();
    board->progress = &progress;
  }
  void Show(const Crossword& c) {
    board->Init(c, {1000, 1400});
    board->SetCrossword(c.words, std::map<std::string, Picture>{});
    host.Frame();
  }
};

TEST(Board, CellSizeFormulaAndDisabledCells) {
  BoardScene b;
  b.board->cellSpacing = 4;
  b.board->maxCellSize = 120;
  Crossword easy("UA_Easy_0", {9, 12}, {MakeWord({0, 0}, {1, 1}, {1, 0}, kRight, 3)});
  b.Show(easy);
  EXPECT_EQ(Board::CellSize, (Vec2{107, 107}));
  EXPECT_EQ(b.host.At("Play/Area/Grid").rect.sizeDelta, (Vec2{995, 1329}));
  int inactive = 0;
  for (auto& [pos, cell] : b.board->cells)
    inactive += !cell->node().activeSelf();
  EXPECT_EQ(inactive, 84);
  // Cell (x, y) sits x·(c + s) right of and y·(c + s) below the grid's top-left corner.
  Node& grid = b.host.At("Play/Area/Grid");
  Node& cell = b.board->cells.at({3, 5})->node();
  Vec2 gridTopLeft =
      grid.rect.localToWorld.Apply({grid.rect.rect.x, grid.rect.rect.y + grid.rect.rect.height});
  Vec2 cellTopLeft =
      cell.rect.localToWorld.Apply({cell.rect.rect.x, cell.rect.rect.y + cell.rect.rect.height});
  EXPECT_NEAR(cellTopLeft.x - gridTopLeft.x, 3 * 111, 0.01);
  EXPECT_NEAR(gridTopLeft.y - cellTopLeft.y, 5 * 111, 0.01);
  // The one reset of process-wide state takes the shared cell size back to a fresh start.
  ProcessState::ResetAll();
  EXPECT_EQ(Board::CellSize, (Vec2{0, 0}));
}

// The generator asks the board whether a clue would fit before it places it: the answer is the one the
// board gives once the clue is shown.
TEST(Board, AClueFitsAsTheBoardWouldShowIt) {
  BoardScene b;
  Crossword c("UA_Easy_1", {9, 12},
              {MakeWord({0, 0}, {1, 1}, {1, 0}, kRight, 3, Question::Type::Text, "Кіт"),
               MakeWord({0, 2}, {1, 1}, {1, 2}, kRight, 3, Question::Type::Text, "Найдовша річка України"),
               MakeWord({0, 4}, {2, 1}, {2, 4}, kRight, 3, Question::Type::Text, "Свійська тварина"),
               MakeWord({0, 6}, {2, 2}, {2, 6}, kRight, 3, Question::Type::Text, "Найдовша річка України")});
  b.Show(c);
  int fit = 0;
  for (size_t i = 0; i < c.words.size(); ++i) {
    const Question& q = c.words[i].question;
    const bool fits = b.board->ClueFits(q.content, q.size);
    EXPECT_EQ(fits, b.board->state.clues[i].fits) << q.content << " in " << q.size.x << "x" << q.size.y;
    fit += fits;
  }
  EXPECT_GT(fit, 0);
  EXPECT_LT(fit, 4) << "the long clue does not fit one cell";
  EXPECT_FALSE(b.board->ClueFits("Кіт", {1, 1}, 1000)) << "a margin as wide as the cell leaves no room";
}

TEST(Board, WordsCluesCrossingsAndEarnedLetters) {
  BoardScene b;
  // Two words cross at (2,1); a 2 × 1 clue hides two cells; 2 of 30 clue cells are used.
  Word across = MakeWord({0, 1}, {1, 1}, {1, 1}, kRight, 3);
  Word down = MakeWord({2, 0}, {1, 1}, {2, 1}, kDown, 3);
  Crossword c("UA_Easy_1", {9, 12}, {across, down});
  b.Show(c);
  Cell& crossing = *b.board->cells.at({2, 1});
  EXPECT_EQ(crossing.cellQs.size(), 2u);
  EXPECT_EQ(b.board->letters.size(), 5u);
  EXPECT_EQ(b.board->cells.at({0, 1})->State, CellState::Hide);
  EXPECT_EQ(b.board->questions.at(0)->State, CellState::QuestionText);
  EXPECT_FALSE(b.board->questions.at(2)->node().activeSelf());
  EXPECT_EQ(crossing.State, CellState::Letter);
  EXPECT_FALSE(crossing.textL->node().activeSelf());  // nothing earned: blank

  // Tapping the crossing highlights both clues.
  crossing.OnClick();
  EXPECT_TRUE(b.board->questions.at(0)->animHint->Playing());
  EXPECT_TRUE(b.board->questions.at(1)->animHint->Playing());

  // Earned letters show, and a fully earned word switches its clue to solved colours.
  const Gradient freeFace = ThemeGradient("cellq free");
  b.progress.letters = {{{1, 1}, u'К'}, {{2, 1}, u'І'}, {{3, 1}, u'Т'}};
  b.board->UpdateLetters();
  EXPECT_TRUE(b.board->questions.at(0)->solved);
  EXPECT_FALSE(b.board->questions.at(1)->solved);
  EXPECT_TRUE(crossing.solved);
  EXPECT_EQ(crossing.textL->text(), "І");
  EXPECT_NE(b.board->questions.at(0)->panelQuestion->gradient.front().color,
            b.board->questions.at(1)->panelQuestion->gradient.front().color);
  EXPECT_EQ(b.board->questions.at(1)->panelQuestion->gradient.front().color, freeFace.stops.front().color);
  EXPECT_EQ(b.board->questions.at(0)->panelQuestion->material.id, "GrabHole board");
  EXPECT_EQ(b.board->questions.at(0)->arrowIcon->material.id, "GrabHole board");
  EXPECT_EQ(b.board->questions.at(1)->panelQuestion->material.id, "Overlay board");

  // The whole crossword solved: every letter as stored, upper-cased.
  b.progress.all = true;
  b.board->UpdateLetters();
  EXPECT_EQ(b.board->cells.at({2, 3})->textL->text(), "А");
  EXPECT_TRUE(b.board->questions.at(1)->solved);

  // Taps on a clue reach the play screen with the clue's word.
  const Word* opened = nullptr;
  b.board->onQuestion = [&](Vec2i, const Word* w) { opened = w; };
  b.host.Tap("Play/Area/Questions/CellQ_1");
  EXPECT_EQ(opened, &c.words[1]);
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double Luminance(const Rgba& c) {
  auto channel = [](float v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(const Rgba& a, const Rgba& b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
float Saturation(const Rgba& c) {
  float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  return hi > 0 ? (hi - lo) / hi : 0;
}

TEST(Board, TextStandsOutOfItsFaceInEveryThemeAndState) {
  Source::SetAssets(STRILKA_ASSETS_DIR);
  // The letter colour is the letter cell's own; the clue colours come from the stage themes.
  TestHost host;
  Scene& scene = host.engine->CreateScene("Cells", 0);
  Node& cell = host.engine->sceneLibrary()->Instantiate(*host.engine, "Cell", *scene.root);
  const Rgba letter = cell.Find("Letter")->GetComponent<Text>()->color;
  for (const char* stage : {"Easy", "Normal", "Hard", "Extra"}) {
    SCOPED_TRACE(stage);
    const auto& colors = Source::ColorsNamed(std::string("Colors_") + stage);
    const auto& gradients = Source::GradientsNamed(std::string("Gradients_") + stage);
    struct Pair {
      const char* text;
      Rgba color;
      const char* face;
    };
    // Highlighting only scales a clue, and disabled cells are not drawn: these are every pairing shown.
    const Pair pairs[] = {{"clue, free", colors.Get("cellq font free"), "cellq free"},
                          {"clue, solved", colors.Get("cellq font solved"), "cellq solved"},
                          {"letter, free", letter, "cell free"},
                          {"letter, earned", letter, "cell solved"}};
    for (const Pair& p : pairs) {
      const Gradient& g = gradients.Get(p.face);
      ASSERT_FALSE(g.stops.empty()) << p.face;
      for (const GradientStop& stop : g.stops)
        EXPECT_GE(Contrast(p.color, stop.color), 4.5) << p.text << " at " << stop.position;
    }
    // A solved clue is plainly another face: muted against the free one's vivid colour.
    EXPECT_GT(Saturation(gradients.Get("cellq free").stops[0].color),
              Saturation(gradients.Get("cellq solved").stops[0].color) + 0.25f);
  }
}

TEST(Board, ShowsThePlayersProgress) {
  testing::DataFolder data;
  ProcessState::ResetAll();
  UserData::LoadData();
  BoardScene b;
  ProgressLetters progress;
  b.board->progress = &progress;
  Word across = MakeWord({0, 1}, {1, 1}, {1, 1}, kRight, 3);
  Crossword c("UA_Easy_1", {9, 12}, {across});
  Progress::SelectCrossword(CrossId(Language::UA, Stage::Easy, 1), c);
  Progress::MarkSolved({across.letters[1]});
  b.Show(c);
  EXPECT_EQ(b.board->cells.at({2, 1})->textL->text(), "А");
  EXPECT_TRUE(b.board->cells.at({2, 1})->textL->node().activeSelf());
  EXPECT_FALSE(b.board->cells.at({1, 1})->textL->node().activeSelf());
  EXPECT_FALSE(b.board->questions.at(0)->solved);
  ProcessState::ResetAll();
}

// A clue from a damaged or hostile file may be any length: what is laid out of it is bounded, and the
// cell shows its beginning.
TEST(Board, AHundredThousandCharacterClueIsCutAndDrawn) {
  std::string word, words, marked;
  for (int i = 0; i < 100'000; ++i)
    word += "а";
  for (int i = 0; i < 25'000; ++i)
    words += "кіт ";
  for (int i = 0; i < 20'000; ++i)
    marked += "<size=90%>а--б</size>";
  struct Case {
    const char* what;
    const std::string& content;
    Vec2i area;
  };
  const Case cases[] = {
      {"one word", word, {1, 1}},
      {"many words", words, {2, 2}},
      {"markup and breaks", marked, {2, 1}},
  };
  BoardScene b(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Crossword crossword("UA_Easy_1", {9, 12},
                        {MakeWord({0, 0}, c.area, {c.area.x, 0}, kDown, 3, Question::Type::Text, c.content),
                         MakeWord({0, 4}, {1, 1}, {1, 4}, kRight, 3, Question::Type::Text, "Кіт")});
    b.Show(crossword);
    const BoardClue& clue = b.board->state.clues[0];
    EXPECT_FALSE(clue.fits);
    EXPECT_LE(clue.text.size(), 4 * BoardState::kMaxClueLength);
    EXPECT_EQ(clue.text.substr(0, 4), c.content.substr(0, 4)) << "the clue reads from its beginning";
    Text& text = *b.board->questions.at(0)->textQuestion;
    EXPECT_GT(text.GlyphCount(), 0u);
    EXPECT_LE(text.GlyphCount(), Text::kMaxGlyphs);
    EXPECT_TRUE(b.board->state.clues[1].fits) << "the other clues keep their size";
    b.host.Frame();
    // Any label, given the whole text, lays out no more than its limit.
    text.SetText(c.content);
    text.Rebuild();
    EXPECT_EQ(text.GlyphCount(), Text::kMaxGlyphs);
    b.host.Frame();
  }
}

TEST(CellQ, HyphenationAndPictureCredits) {
  EXPECT_EQ(CellQ::Hyphenate("Свійська тва--рина"), "Свійська тва-\nрина");
  EXPECT_EQ(CellQ::Hyphenate("a--b--c"), "a-\nb-\nc");
  EXPECT_EQ(CellQ::Hyphenate("a-b"), "a-b");
  BoardScene b;
  Word withCredits = MakeWord({0, 0}, {2, 2}, {1, 2}, kDown, 3, Question::Type::Image, "cat*|\nКіт|\nАвтор|");
  Word without = MakeWord({4, 0}, {2, 2}, {6, 0}, kDown, 3, Question::Type::Image, "dog*|");
  Crossword c("UA_Easy_2", {9, 12}, {withCredits, without});
  b.Show(c);
  EXPECT_EQ(b.board->questions.at(0)->State, CellState::QuestionImage);
  EXPECT_TRUE(b.board->questions.at(0)->creditsIcon->node().activeSelf());
  EXPECT_FALSE(b.board->questions.at(1)->creditsIcon->node().activeSelf());
  EXPECT_EQ(b.board->questions.at(0)->node().rect.sizeDelta, (Vec2{2 * 111 - 4, 2 * 111 - 4}));
}

TEST(Board, IsShownBeforeItsPicturesAndTakesEachOnceDecoded) {
  BoardScene b;
  Word cat = MakeWord({0, 0}, {2, 2}, {1, 2}, kDown, 3, Question::Type::Image, "cat*|");
  Word dog = MakeWord({4, 0}, {2, 2}, {6, 0}, kDown, 3, Question::Type::Image, "dog*|");
  Word missing = MakeWord({0, 4}, {2, 2}, {2, 4}, kRight, 3, Question::Type::Image, "owl*|");
  Crossword c("UA_Easy_3", {9, 12}, {cat, dog, missing});
  const StreamNames& names = GetStreamNames();
  auto asset = [&](const char* name, uint8_t shade) {
    png::Image image{64, 48, Pixels(64 * 48 * 4, shade)};
    return ByteAsset{name, TypeRef{names.pictureType, 4, names.pictureModule}, png::Encode(image)};
  };
  auto pictures = std::make_shared<PictureSet>(std::vector<ByteAsset>{asset("cat", 200), asset("dog", 90)});
  (void)pictures->Get("dog");  // one already decoded, as the crossword cache may hold it

  b.board->Init(c, {1000, 1400});
  b.board->SetCrossword(c.words, pictures);
  // Nothing waited: the decoded picture is on at once, the other comes when its worker is done.
  EXPECT_EQ(b.board->questions.at(1)->questionTexture, pictures->Get("dog"));
  EXPECT_EQ(b.board->questions.at(0)->questionTexture, nullptr);
  EXPECT_EQ(b.board->questions.at(2)->questionTexture, nullptr);
  for (int frame = 0; frame < 2000 && !b.board->questions.at(0)->questionTexture; ++frame) {
    b.host.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(pictures->Decoded("cat"));
  EXPECT_EQ(b.board->questions.at(0)->questionTexture, pictures->Get("cat"));
  EXPECT_EQ(pictures->Get("cat")->width, 64u);
  EXPECT_EQ(b.board->questions.at(2)->questionTexture, nullptr);  // the file has no owl
}

TEST(Themes, ContainersFallBackAndStagesSwitch) {
  Source::SetAssets(STRILKA_ASSETS_DIR);
  ContainerColor colors;
  colors.items = {{"a", Rgba{1, 0, 0, 1}}};
  colors.defaultItem = {0, 0, 1, 1};
  EXPECT_EQ(colors.Get("a"), (Rgba{1, 0, 0, 1}));
  EXPECT_EQ(colors.Get("missing"), (Rgba{0, 0, 1, 1}));
  EXPECT_EQ(colors.GetByIndex(5), (Rgba{0, 0, 1, 1}));
  EXPECT_FALSE(colors.GetIdByIndex(5).has_value());
  EXPECT_EQ(*colors.GetIdByIndex(0), "a");
  EXPECT_EQ(Source::Icons().Get("Download"), "icon_download");
  EXPECT_EQ(Source::Materials().Get("GrabHole board").id, "GrabHole board");
  // Every id the game looks up is in every stage preset.
  for (const char* stage : {"Easy", "Normal", "Hard", "Extra"}) {
    const auto& g = Source::GradientsNamed(std::string("Gradients_") + stage);
    for (const char* id : {"level", "title", "buy word", "buy letter", "win button", "store back panel",
                           "store item button", "store item panel", "cell free", "cell solved", "cell empty",
                           "cellq free", "cellq solved", "celli free", "celli selected"}) {
      EXPECT_TRUE(std::any_of(g.items.begin(), g.items.end(), [&](const auto& i) { return i.Id == id; }))
          << stage << " " << id;
    }
    EXPECT_EQ(Source::ColorsNamed(std::string("Colors_") + stage).Length(), 4);
  }

  testing::TempDir dir;
  Preferences prefs(dir / "prefs.json");
  Preferences::SetInstance(&prefs);
  TestHost host;
  RegisterAllComponents();
  host.LoadText(
      R"({"nodes":[{"name":"Back","components":[{"type":"Image"},{"type":"ColorManager","imBackGr":"",
      "texBack":["b0","b1","b2","b3"],"colorPresets":["Colors_Easy","Colors_Normal","Colors_Hard","Colors_Extra"],
      "gradientPresets":["Gradients_Easy","Gradients_Normal","Gradients_Hard","Gradients_Extra"]}]}]})");
  auto& m = host.Get<ColorManager>("Back");
  int changes = 0;
  m.OnColorChange.Add([&] { ++changes; });
  m.SetMidIndex(0);
  EXPECT_EQ(m.indexes(), (std::array<int, 3>{3, 0, 1}));
  m.SetMidIndex(3);
  EXPECT_EQ(m.indexes(), (std::array<int, 3>{2, 3, 0}));
  m.SetMidIndex(3);
  EXPECT_EQ(changes, 3);  // raised even when the index stays
  EXPECT_EQ(prefs.GetInt("StageKey"), 3);
  auto& back = host.Get<Image>("Back");
  EXPECT_EQ(back.material.textures["_Tex0"], "b3");
  m.AnimDoubleSide(0.3f);
  EXPECT_EQ(back.material.textures["_Tex1"], "b2");
  EXPECT_FLOAT_EQ(back.material.floats["_Dist0"], 0.3f);
  m.AnimDoubleSide(-0.3f);
  EXPECT_EQ(back.material.textures["_Tex1"], "b0");
  EXPECT_EQ(m.GetColor0(99), (Rgba{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(m.GetLerpColor(0, 0), m.GetColor0(0));
  // Any index names a stage: it wraps around the four, and so does what is stored.
  for (auto [given, stage] : {std::pair{4, 0}, std::pair{-1, 3}, std::pair{7, 3}, std::pair{-8, 0}}) {
    m.SetMidIndex(given);
    EXPECT_EQ(m.Index(), stage) << given;
    EXPECT_EQ(prefs.GetInt("StageKey"), stage) << given;
    EXPECT_EQ(m.indexes()[1], stage) << given;
    EXPECT_FALSE(m.ActiveColorPreset().items.empty()) << given;
  }
  prefs.SetInt("StageKey", 9);  // written by something else
  EXPECT_EQ(ColorManager::StoredStage(), 0);
  prefs.SetInt("StageKey", 2);
  EXPECT_EQ(ColorManager::StoredStage(), 2);
  Preferences::SetInstance(nullptr);
}

TEST(Board, NoArrowWhereNoRuleAppliesAndNothingOnAClueOfNoKind) {
  BoardScene b;
  // The first word's letters lie nowhere near its clue (rule 8); the second clue is of kind None.
  Word far = MakeWord({0, 0}, {1, 1}, {5, 5}, kRight, 3);
  Word none = MakeWord({0, 3}, {2, 1}, {2, 3}, kRight, 2, Question::Type::None);
  Word near = MakeWord({0, 8}, {1, 1}, {1, 8}, kRight, 3);
  b.Show(Crossword("UA_Easy_1", {9, 12}, {near, far, none}));
  CellQ& q0 = *b.board->questions.at(0);
  CellQ& q1 = *b.board->questions.at(1);
  CellQ& q2 = *b.board->questions.at(2);
  EXPECT_TRUE(q0.arrowPanel->node().activeSelf());
  b.Show(Crossword("UA_Easy_1", {9, 12}, {far, none}));  // clue cell 0 showed an arrow before
  EXPECT_FALSE(q0.arrowPanel->node().activeSelf());
  EXPECT_FALSE(q0.arrowDiagonalBack->node().activeSelf());
  EXPECT_FALSE(q1.arrowPanel->node().activeSelf());
  EXPECT_FALSE(q1.creditsIcon->node().activeSelf());
  EXPECT_EQ(q1.node().rect.sizeDelta, b.board->state.geometry.AreaSize({2, 1}));
  EXPECT_FALSE(q2.node().activeSelf());
}

}  // namespace
}  // namespace strilka
