/*
 * Fills the open cells of two crossing slots from a small word list and checks what is left on the
 * board. Start begins the search, Wait lets it end, and Poll, which is given the board, returns
 * the outcome. Undo takes a finished fill back. All tests share one BoardFill and the two slots
 * laid in SetUp.
 */
#include "studio/generator/gen_fill.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/text.h"
#include "studio/gen_test_support.h"
#include "studio/generator/gen_board.h"
#include "support/test_support.h"

namespace strilka::Generator {
namespace {

using testing::Slot;

// Two crossing slots on a 6 × 5 board and the English words of a folder of its own.
struct GenFill : ::testing::Test {
  strilka::testing::TempDir tmp;
  GenManager board{GenStage::Custom, {6, 5}};
  WordFind find;
  BoardFill fill;
  GenWord *across = nullptr, *down = nullptr;
  WordFilter filter{Language::EN, WordFilterType::all, {0, 100}};

  void SetUp() override {
    testing::LoadLists(find, tmp.path(), Language::EN,
                       {{"words_EN_base.txt", "cart\ncard\ncold\ncord\nbird\nbark\nacre\nowls\n"}});
    across = Slot(board, {1, 1}, {4, 1}, {0, 1}, {0, 1});
    down = Slot(board, {2, 1}, {2, 4}, {2, 0}, {2, 0});
  }
  // Wait comes first so that Poll meets a search that has ended, not one still running.
  BoardFill::State Run() {
    fill.Wait();
    return fill.Poll(board);
  }
};

TEST_F(GenFill, FillsTheOpenSlotsKeepingTheAuthorsLettersAndUndoesAsOneStep) {
  // The author's D at the end of the across slot: only CARD, CORD, COLD or BIRD fit there.
  board.WordSetValue({{4, 1}}, u"D");
  ASSERT_TRUE(fill.Start(board, find, filter));
  EXPECT_FALSE(fill.Start(board, find, filter));  // one at a time
  ASSERT_EQ(Run(), BoardFill::State::Filled);
  const std::u16string a = board.WordText(*across), d = board.WordText(*down);
  EXPECT_EQ(a.back(), u'D') << text::Utf16ToUtf8(a);
  // The across slot starts at x 1, so its index 1 is the cell (2, 1), where the down slot starts.
  EXPECT_EQ(a[1], d[0]);  // they cross at (2, 1)
  EXPECT_NE(a, d);
  EXPECT_TRUE(board.IsValueSetted(*across));
  EXPECT_TRUE(board.IsValueSetted(*down));

  // One call opens the cells of both slots but keeps the author's D. The second call finds nothing
  // left to undo.
  ASSERT_TRUE(fill.Undo(board));
  EXPECT_EQ(board.WordText(*across), u"...D");
  EXPECT_EQ(board.WordText(*down), u"....");
  EXPECT_FALSE(fill.Undo(board));
}

TEST_F(GenFill, ACancelledOrImpossibleFillLeavesTheBoardAsItWas) {
  struct Case {
    const char* what;
    std::u16string fixed;  // the across slot's letters
    bool cancel;
    BoardFill::State state;
  };
  const Case cases[] = {
      {"cancelled", u"....", true, BoardFill::State::Cancelled},
      {"no word fits", u"XYZ.", false, BoardFill::State::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board.WordSetValue(across->CellsPos, c.fixed);
    ASSERT_TRUE(fill.Start(board, find, filter, c.cancel ? 30 : 1));
    if (c.cancel) fill.Cancel();
    EXPECT_EQ(Run(), c.state);
    EXPECT_EQ(board.WordText(*across), c.fixed);
    // The down slot shares the across slot's second cell: with XYZ. on the board it reads Y...,
    // and with no letters it stays open.
    EXPECT_EQ(board.WordText(*down), c.fixed.substr(1, 1) + u"...");
    EXPECT_FALSE(fill.Undo(board));
  }
}

TEST_F(GenFill, NothingOpenStartsNothing) {
  // CARD puts A at (2, 1) and ACRE starts with A, so the two agree and no cell is left open.
  board.WordSetValue(across->CellsPos, u"CARD");
  board.WordSetValue(down->CellsPos, u"ACRE");
  EXPECT_FALSE(fill.Start(board, find, filter));
  EXPECT_EQ(fill.state(), BoardFill::State::Idle);
}

}  // namespace
}  // namespace strilka::Generator
