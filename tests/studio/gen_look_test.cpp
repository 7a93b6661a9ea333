/*
 * Searches words for a slot of the board and writes a chosen one into it. SetWord takes the slot's
 * letters as value and starts a search; templ and the filter narrow it, and TryRefreshResult
 * searches again. The search runs beside the caller, so the tests call Wait before they read
 * FindResult. LookSelect names a candidate, and LookApply writes it if it agrees with the letters
 * already there.
 */
#include "studio/generator/gen_look.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "studio/gen_test_support.h"
#include "studio/generator/gen_board.h"
#include "support/test_support.h"

namespace strilka::Generator {
namespace {

namespace fs = std::filesystem;

// A board of 6 × 5 with the English lists of a folder of its own: "base" and how often each was used.
struct GenLook : ::testing::Test {
  strilka::testing::TempDir tmp;
  fs::path dir = tmp.path();
  GenManager board{GenStage::Custom, {6, 5}};
  WordFind find;
  WordLook look;
  std::vector<std::string> errors;

  void SetUp() override {
    fs::create_directories(dir / "WordFinder");
    std::ofstream(dir / "WordFinder/words_EN_base.txt") << "cart\ncard\ncold\ncord\nbird\ncat\n";
    // A word's uses are the times it is listed: card 2, cord 1, the others 0.
    std::ofstream(dir / "WordFinder/words_EN_used.txt") << "card\ncard\ncord\n";
    find.folder = dir.string();
    find.Load(Language::EN);
    look.filter.language = Language::EN;
    look.Init(board, find);
    look.onError = [this](const std::string& e) { errors.push_back(e); };
  }
  // A search may still be running when a test ends, and it must be over before the lists and the
  // board are destroyed.
  void TearDown() override { look.Wait(); }
  // The slot gets no clue area, since these tests need only its cells. The newest slot is the last
  // in Words.
  GenWord* Slot(Vec2i from, Vec2i to) {
    testing::Drag(board, from, to);
    return board.Words().back().get();
  }
  std::vector<std::u16string> Found() {
    look.Wait();
    return look.FindResult();
  }
};

TEST_F(GenLook, TheSlotsLettersAndTheFiltersChooseTheCandidates) {
  GenWord* across = Slot({1, 1}, {4, 1});
  GenWord* down = Slot({1, 1}, {1, 4});
  // Both slots start at (1, 1), so the C of the down slot fixes the first letter of the across
  // slot. That rules out bird, and cat is too short.
  board.WordSetValue(down->CellsPos, u"CXXX");
  look.SetWord(across);
  EXPECT_EQ(look.value, u"C...");
  EXPECT_EQ(Found(), (std::vector<std::u16string>{u"cart", u"card", u"cold", u"cord"}));

  struct Case {
    const char* name;
    std::u16string templ;
    Vec2i wasUsed;
    std::vector<std::u16string> found;
    std::u16string templAfter;
  };
  const Case cases[] = {
      {"a letter typed in an open cell narrows the search",
       u"C.R.",
       {0, 100},
       {u"cart", u"card", u"cord"},
       u"C.R."},
      {"used at least once", u"C...", {1, 99}, {u"card", u"cord"}, u"C..."},
      {"used twice exactly", u"C...", {2, 2}, {u"card"}, u"C..."},
      {"a pattern that changes a letter on the board is undone", u"B...", {2, 2}, {u"card"}, u"C..."},
      {"a pattern of another length is undone", u"C..", {2, 2}, {u"card"}, u"C..."},
  };
  // The rows build on each other, because look keeps its state between them. The two refused
  // patterns go back to C... and, with the filter still at two uses, find card again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    look.templ = c.templ;
    look.filter.wasUsed = c.wasUsed;
    look.TryRefreshResult();
    EXPECT_EQ(Found(), c.found);
    EXPECT_EQ(look.templ, c.templAfter);
  }
}

TEST_F(GenLook, ACandidateIsAppliedOnlyWhereItAgreesWithTheBoard) {
  struct Case {
    const char* name;
    std::u16string candidate;
    bool applied;
    std::u16string slot;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"a lower-case candidate that agrees goes in upper case", u"cord", true, u"CORD", {}},
      {"one that disagrees at a fixed letter writes nothing",
       u"bird",
       false,
       u"C...",
       {"[WordLook] can't Apply with pattern!"}},
      {"one of another length writes nothing and says nothing", u"cat", false, u"C...", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.WordClearAll();
    board.ResetFill();
    GenWord* across = Slot({1, 1}, {4, 1});
    GenWord* down = Slot({1, 1}, {1, 4});
    board.WordSetValue(down->CellsPos, u"CXXX");
    look.SetWord(across);
    // Cleared after SetWord, so only messages from choosing and applying are compared.
    errors.clear();
    look.LookSelect(c.candidate);
    EXPECT_EQ(look.LookApply(), c.applied);
    EXPECT_EQ(board.WordText(*across), c.slot);
    EXPECT_EQ(errors, c.errors);
    // SetWord may have left a search running, and the next round clears the board.
    look.Wait();
  }
}

TEST_F(GenLook, ClearingKeepsTheLetterOfAFilledCrossingSlotAndClearAllOpensIt) {
  GenWord* across = Slot({1, 1}, {4, 1});
  GenWord* down = Slot({1, 1}, {1, 4});
  board.WordSetValue(down->CellsPos, u"CXXX");
  look.SetWord(across);
  look.LookSelect(u"cord");
  ASSERT_TRUE(look.LookApply());
  board.WordClick(across);
  // The C at (1, 1) also belongs to the filled down slot, so it stays while O, R and D are
  // removed. LookClearAll below removes it too, which leaves the down slot as .XXX.
  look.LookClear();
  EXPECT_EQ(board.WordText(*across), u"C...");
  EXPECT_EQ(look.value, u"C...");
  look.LookClearAll();
  EXPECT_EQ(board.WordText(*across), u"....");
  EXPECT_EQ(board.WordText(*down), u".XXX");
}

TEST_F(GenLook, TheFrameNeverWaitsAndASecondSearchWaitsForTheFirst) {
  GenWord* across = Slot({1, 1}, {4, 1});
  look.SetWord(across);
  // While it runs the result is not read; a change made meanwhile is searched once the first is in.
  look.templ = u"C...";
  look.TryRefreshResult();
  look.Wait();
  // The first search began with four open cells, so it holds cart, card, cold, cord and bird, but
  // not cat.
  EXPECT_EQ(look.FindResult().size(), 5u);  // the first search's: every word of four letters
  // Called once the first search is over, so that C... gets a search of its own.
  look.TryRefreshResult();
  EXPECT_EQ(Found(), (std::vector<std::u16string>{u"cart", u"card", u"cold", u"cord"}));
  look.SetWord(nullptr);
  EXPECT_TRUE(look.value.empty());
  // Letting go of the slot empties value but keeps the last result.
  EXPECT_EQ(look.FindResult().size(), 4u);
}

}  // namespace
}  // namespace strilka::Generator
