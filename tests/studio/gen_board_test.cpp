/*
 * Checks the crossword generator's board by driving a GenManager with the drags and clicks of a
 * user and comparing the resulting grid as text. A drag adds a slot of letter cells or, while a
 * slot is chosen, lays that slot's clue area. Letters, deletions and clearing then act on the same
 * cells, which crossing slots share. The later tests cover colour ids, the round trip through a
 * Pattern, and input that has to be refused with the board left as it was.
 */
#include "studio/generator/gen_board.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "studio/gen_test_support.h"
#include "tools/generator/pattern.h"

namespace strilka::Generator {
namespace {

using testing::Drag;
using testing::Slot;

// The board as rows of text: '#' where a clue area lies, else the letter grid (' ' free, '.' open).
std::vector<std::string> Picture(const GenManager& m) {
  // A cell is read as rows[y][x], with y growing downwards. A clue area hides whatever the letter
  // grid holds there, and the cast to char keeps letters readable only if they are ASCII, as the
  // ones used here are.
  std::vector<std::string> rows;
  for (int y = 0; y < m.boardSize().y; ++y) {
    std::string row;
    for (int x = 0; x < m.boardSize().x; ++x)
      row += m.QuestionsFill({x, y}) > 0 ? '#' : static_cast<char>(m.Letter({x, y}));
    rows.push_back(row);
  }
  return rows;
}

void Fill(GenManager& m, GenWord* w, const char* letters) {
  // Widens the letters one by one; letter i goes to cell i of the slot. There have to be as many
  // letters as cells, since the board refuses any other length.
  m.WordSetValue(w->CellsPos, std::u16string(letters, letters + std::char_traits<char>::length(letters)));
}

// Slot a across row 1 from x 1 to 4 (its area at (0, 1)), slot b down column 2 from y 1 to 4 (its area
// at (2, 0)): they share (2, 1).
struct Crossing {
  // Both point to slots owned by the board, so a pointer is dead once its slot is deleted or the
  // board is laid anew.
  GenWord* a;
  GenWord* b;
};
Crossing Cross(GenManager& m) {
  // Slot takes the first and last cell of the slot, then two opposite corners of its clue area.
  // The order of the calls matters: a becomes the first word of the board and b the second.
  GenWord* a = Slot(m, {1, 1}, {4, 1}, {0, 1}, {0, 1});
  GenWord* b = Slot(m, {2, 1}, {2, 4}, {2, 0}, {2, 0});
  return {a, b};
}

// Each case runs its steps on a new 6 by 5 board, then compares the picture and the number of
// slots. The picture alone would miss a slot left in the list after its cells were freed.
TEST(GenBoard, DragsAreasDeletesAndClearsKeepTheFillGrids) {
  struct Case {
    const char* name;
    std::function<void(GenManager&)> steps;
    std::vector<std::string> picture;
    size_t slots;
  };
  const Case cases[] = {
      {"a drag further across than down runs across",
       [](GenManager& m) {
         // Three cells across against one down, so the slot runs across and stays in the row where
         // the drag began: (1, 1) to (4, 1).
         Drag(m, {1, 1}, {4, 2});
       },
       {"      ", " .... ", "      ", "      ", "      "},
       1},
      {"a drag further down runs down",
       [](GenManager& m) {
         Drag(m, {1, 1}, {2, 4});
       },
       {"      ", " .    ", " .    ", " .    ", " .    "},
       1},
      {"a tie runs across",
       [](GenManager& m) {
         // Two cells each way; a tie counts as across.
         Drag(m, {1, 1}, {3, 3});
       },
       {"      ", " ...  ", "      ", "      ", "      "},
       1},
      {"a drag to the left or upwards adds nothing",
       [](GenManager& m) {
         Drag(m, {4, 1}, {1, 1});
         Drag(m, {1, 4}, {1, 1});
         // This one also goes down by two, but it is further to the left than down, so it is
         // refused and not turned into a vertical slot.
         Drag(m, {4, 1}, {1, 3});
       },
       {"      ", "      ", "      ", "      ", "      "},
       0},
      {"a one-cell slot is ignored",
       [](GenManager& m) {
         Drag(m, {2, 2}, {2, 2});
       },
       {"      ", "      ", "      ", "      ", "      "},
       0},
      {"a clue area is a free rectangle of the chosen slot",
       [](GenManager& m) {
         Slot(m, {2, 1}, {5, 1}, {0, 1}, {1, 2});
       },
       {"      ", "##....", "##    ", "      ", "      "},
       1},
      {"a clue area over a slot cell or another area adds nothing",
       [](GenManager& m) {
         // The area covers x 0 to 1 and y 0 to 1, next to the slot that starts at x 2.
         Slot(m, {2, 1}, {5, 1}, {0, 0}, {1, 1});
         GenWord* b = m.Words().back().get();
         Drag(m, {2, 3}, {5, 3});
         GenWord* c = m.Words().back().get();
         // From here the drags lay an area for c instead of adding slots, which is why the count
         // stays at 2.
         m.WordClick(c);
         Drag(m, {1, 2}, {2, 3});  // over c's own first cell
         Drag(m, {0, 1}, {0, 2});  // over b's area
         m.ClickBack();
         EXPECT_TRUE(b->HasQuestion());
         EXPECT_FALSE(c->HasQuestion());
       },
       {"##    ", "##....", "      ", "  ....", "      "},
       2},
      {"a slot with a clue area takes no second one",
       [](GenManager& m) {
         Drag(m, {2, 1}, {5, 1});
         m.WordClick(m.Words().back().get());
         Drag(m, {0, 1}, {0, 1});
         // These cells are free, so the only reason for a refusal is the area the slot already
         // has.
         Drag(m, {0, 3}, {1, 4});
       },
       {"      ", "# ....", "      ", "      ", "      "},
       1},
      {"deleting one of two crossing slots keeps the shared letter",
       [](GenManager& m) {
         const Crossing c = Cross(m);
         // The two words agree on the shared cell: B is the second letter of ABCD and the first of
         // BXYZ.
         Fill(m, c.a, "ABCD");
         Fill(m, c.b, "BXYZ");
         m.RowDelete(c.a);
         // LettersFill counts the slots that use a cell: the shared one goes from 2 to 1, so it
         // keeps its letter and does not become free.
         EXPECT_EQ(m.LettersFill({2, 1}), 1);
       },
       {"  #   ", "  B   ", "  X   ", "  Y   ", "  Z   "},
       1},
      {"deleting both turns the shared cell back into a free one",
       [](GenManager& m) {
         const Crossing c = Cross(m);
         Fill(m, c.a, "ABCD");
         Fill(m, c.b, "BXYZ");
         m.RowDelete(c.a);
         // With the second slot gone no slot uses the shared cell, so it turns into a blank and
         // not into an open dot.
         m.RowDelete(c.b);
       },
       {"      ", "      ", "      ", "      ", "      "},
       0},
      {"the clue delete button frees the area alone",
       [](GenManager& m) {
         const Crossing c = Cross(m);
         m.RowDeleteQ(c.a);
         EXPECT_FALSE(c.a->HasQuestion());
       },
       {"  #   ", " .... ", "  .   ", "  .   ", "  .   "},
       2},
      {"clearing a slot keeps a letter shared with a filled slot",
       [](GenManager& m) {
         const Crossing c = Cross(m);
         Fill(m, c.a, "ABCD");
         Fill(m, c.b, "BXYZ");
         m.WordClick(c.a);
         m.WordClearValue(c.a->CellsPos);
       },
       {"  #   ", "#.B.. ", "  X   ", "  Y   ", "  Z   "},
       2},
      {"clearing a slot clears a letter shared with an unfinished slot",
       [](GenManager& m) {
         const Crossing c = Cross(m);
         Fill(m, c.a, "ABCD");
         // Fills one cell of b, which then reads B, X and two open cells. As b is unfinished, it
         // does not protect the shared B when a is cleared.
         m.WordSetValue({{2, 2}}, u"X");
         m.WordClick(c.a);
         m.WordClearValue(c.a->CellsPos);
       },
       {"  #   ", "#.... ", "  X   ", "  .   ", "  .   "},
       2},
      {"clearing all letters opens even the shared ones",
       [](GenManager& m) {
         const Crossing c = Cross(m);
         Fill(m, c.a, "ABCD");
         Fill(m, c.b, "BXYZ");
         // The same filled slots as in the case that kept B, but here the shared cell opens as
         // well. X, Y and Z stay because they are not among the cells passed.
         m.WordClearAllValue(c.a->CellsPos);
       },
       {"  #   ", "#.... ", "  X   ", "  Y   ", "  Z   "},
       2},
      {"clearing the board leaves no slot and no area",
       [](GenManager& m) {
         Cross(m);
         // A slot is chosen first, so the null check below shows that the choice is dropped along
         // with the slots.
         m.WordClick(m.Words().front().get());
         m.WordClearAll();
         m.ResetFill();
         EXPECT_EQ(m.selectedWord(), nullptr);
       },
       {"      ", "      ", "      ", "      ", "      "},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GenManager m(GenStage::Custom, {6, 5});
    c.steps(m);
    EXPECT_EQ(Picture(m), c.picture);
    EXPECT_EQ(m.Words().size(), c.slots);
  }
}

TEST(GenBoard, CellsAndRowsTakeTheirColourIdsFromStateSelectionAndStage) {
  // An empty size means the stage's own size, 10 by 13 for Normal.
  GenManager m(GenStage::Normal, {});
  EXPECT_EQ(m.boardSize(), (Vec2i{10, 13}));
  EXPECT_EQ(BackgroundId(m.stage()), "bs_Normal");
  GenWord* w = Slot(m, {1, 1}, {3, 1}, {0, 1}, {0, 1});
  Drag(m, {1, 3}, {4, 3});
  struct Case {
    Vec2i cell;
    const char* unchosen;
    const char* chosen;
  };
  const Case cases[] = {
      {{5, 5}, "cell_Empty", "cell_Empty"},
      {{0, 1}, "cell_Question", "cell_Question_Select"},
      {{2, 1}, "cell_Letter_Normal", "cell_Select"},
      {{2, 3}, "cell_Letter_Normal", "cell_Letter_Normal"},  // the other slot
  };
  // The same cells are read twice, before and after choosing w. The empty cell and the other slot
  // must keep their ids, so the highlight follows the chosen slot alone.
  for (const Case& c : cases)
    EXPECT_EQ(m.Cell(c.cell).ColorId(m.stage()), c.unchosen) << c.cell.x << "," << c.cell.y;
  EXPECT_EQ(m.RowColorId(*w), "cell_Letter_Normal");
  m.WordClick(w);
  for (const Case& c : cases)
    EXPECT_EQ(m.Cell(c.cell).ColorId(m.stage()), c.chosen) << c.cell.x << "," << c.cell.y;
  EXPECT_EQ(m.RowColorId(*w), "cell_Select");
  // An open cell reads as a dot, so three empty cells give three dots.
  EXPECT_EQ(m.WordText(*w), u"...");

  // A crossword of a size no stage has makes the board Custom.
  m.Init(GenStage::Hard, {7, 7});
  EXPECT_EQ(m.stage(), GenStage::Custom);
  EXPECT_EQ(BackgroundId(m.stage()), "bs_Custom");
  EXPECT_TRUE(m.Words().empty());
  EXPECT_EQ(m.selectedWord(), nullptr);
  m.Init(GenStage::Extra, {12, 16});
  EXPECT_EQ(m.stage(), GenStage::Extra);
}

TEST(GenBoard, ThePatternOfTheBoardLaysBackAsEmptySlotsWithTheirAreas) {
  GenManager m(GenStage::Custom, {6, 5});
  const Crossing c = Cross(m);
  Fill(m, c.a, "ABCD");
  // The pattern holds cells and areas but no letters, which is why the board laid from it below
  // shows dots where ABCD was.
  const auto pattern = m.GetPattern();
  ASSERT_TRUE(pattern);
  ASSERT_EQ(pattern->words.size(), 2u);
  EXPECT_EQ(pattern->words[0].wPoses, (std::vector<Vec2i>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  EXPECT_EQ(pattern->words[1].qPoses, (std::vector<Vec2i>{{2, 0}}));

  // Chosen on purpose: SetPattern replaces the slots, so a selection that was kept would point to
  // one that is gone.
  m.WordClick(c.b);
  EXPECT_TRUE(m.SetPattern(*pattern));
  EXPECT_EQ(m.selectedWord(), nullptr);
  EXPECT_EQ(Picture(m), (std::vector<std::string>{"  #   ", "#.... ", "  .   ", "  .   ", "  .   "}));

  // A slot without its clue area makes no pattern.
  Drag(m, {4, 3}, {5, 3});
  EXPECT_FALSE(m.GetPattern());
}

TEST(GenBoard, AHandEditedPatternOffTheBoardIsRefusedAndTheBoardStays) {
  struct Case {
    const char* name;
    // Slot cells first, then the cells of the clue area. On this board x runs from 0 to 5, so (6,
    // 1) lies just outside.
    PatternWord word;
  };
  const Case cases[] = {
      {"a slot cell off the board", {{{4, 1}, {5, 1}, {6, 1}}, {{3, 1}}}},
      {"a clue cell at a negative place", {{{1, 1}, {2, 1}}, {{-1, 1}}}},
      {"a cell twice in one slot", {{{1, 1}, {1, 1}}, {{0, 1}}}},
      {"a one-cell slot", {{{1, 1}}, {{0, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GenManager m(GenStage::Custom, {6, 5});
    std::string error;
    m.onError = [&](const std::string& e) { error = e; };
    Cross(m);
    const auto before = Picture(m);
    // The faulty slot comes second, after a good one, so a board that laid slots while checking
    // them would already show the first. Messages count slots from 1, hence "slot 2" for the
    // second entry.
    Pattern p{"hand", {{{{0, 4}, {1, 4}}, {{0, 3}}}, c.word}};
    EXPECT_FALSE(m.SetPattern(p));
    EXPECT_NE(error.find("slot 2"), std::string::npos) << error;
    EXPECT_EQ(Picture(m), before);
    // The two slots of Cross are still there: the pattern is refused as a whole, its good slot
    // included.
    EXPECT_EQ(m.Words().size(), 2u);
  }
}

TEST(GenBoard, LettersThatDoNotMatchTheirCellsAreRefused) {
  GenManager m(GenStage::Custom, {6, 5});
  std::string error;
  m.onError = [&](const std::string& e) { error = e; };
  GenWord* w = Slot(m, {1, 1}, {4, 1}, {0, 1}, {0, 1});
  // Two letters for four cells: an error is reported and no cell is filled, not even the first
  // two.
  m.WordSetValue(w->CellsPos, u"AB");
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(m.WordText(*w), u"....");
  // A size with a zero side is refused too, and the old board stays with its slot.
  m.Init(GenStage::Custom, {0, 100000});
  EXPECT_EQ(m.boardSize(), (Vec2i{6, 5}));
  EXPECT_EQ(m.Words().size(), 1u);
}

}  // namespace
}  // namespace strilka::Generator
