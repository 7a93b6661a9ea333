#include "studio/generator/gen_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "studio/gen_test_support.h"
#include "studio/generator/gen_board.h"
#include "support/test_support.h"
#include "tools/generator/gates.h"
#include "tools/generator/word_find.h"

namespace strilka::Generator {
namespace {

using testing::Slot;

// The Normal board with two across slots, their clues on their left, and the Ukrainian nouns of a
// folder of its own.
struct GenCheck : ::testing::Test {
  strilka::testing::TempDir tmp;
  GenManager board{GenStage::Normal, {}};
  WordFind find;
  GenWord *a = nullptr, *b = nullptr;

  void SetUp() override {
    testing::LoadLists(
        find, tmp.path(), Language::UA,
        {{"words_UA_base.txt", "кіно\nкора\nсало\n"}, {"words_UA_noun.txt", "кіно\nкора\nсало\n"}});
    board.Init(GenStage::Normal, {10, 13});
    a = Slot(board, {1, 1}, {4, 1}, {0, 1}, {0, 1});
    b = Slot(board, {1, 3}, {4, 3}, {0, 3}, {0, 3});
    board.WordSetValue(a->CellsPos, u"КІНО");
    board.WordSetValue(b->CellsPos, u"КОРА");
    a->qInfo.text = "Фільм";
    b->qInfo.text = "Шар стовбура";
  }
  // The lines of the check, each with the number of the slot it chooses (0: none).
  std::vector<std::pair<std::string, int>> Lines(const std::string& name = "UA_Normal_0") {
    std::vector<std::pair<std::string, int>> out;
    for (const CheckLine& l : CheckBoard(board, name, find))
      out.emplace_back(l.text, l.slot + 1);
    return out;
  }
};

bool Has(const std::vector<std::pair<std::string, int>>& lines, const std::pair<std::string, int>& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(GenCheck, EachFaultIsALineThatChoosesItsSlot) {
  struct Case {
    const char* what;
    std::function<void(GenCheck&)> make;
    std::pair<std::string, int> line;
  };
  const std::vector<Case> cases = {
      {"a repeated answer",
       [](GenCheck& t) { t.board.WordSetValue(t.b->CellsPos, u"КІНО"); },
       {"КІНО is an answer twice", 2}},
      {"an answer not in the word list",
       [](GenCheck& t) { t.board.WordSetValue(t.b->CellsPos, u"КОЗА"); },
       {"КОЗА is not in the word list", 2}},
      {"an empty clue", [](GenCheck& t) { t.a->qInfo.text.clear(); }, {"КІНО has an empty clue", 1}},
      // A clue long enough to be cut on the panel: the row shrinks it, the line stays whole.
      {"a long clue that gives its answer away",
       [](GenCheck& t) { t.a->qInfo.text = "Довга підказка про те, що показують у залі: кіно"; },
       {"the clue \"Довга підказка про те, що показують у залі: кіно\" gives КІНО away", 1}},
      {"a clue that gives its answer away",
       [](GenCheck& t) { t.a->qInfo.text = "Кіно і театр"; },
       {"the clue \"Кіно і театр\" gives КІНО away", 1}},
      {"a slot without its clue area",
       [](GenCheck& t) {
         t.board.WordClick(t.b);
         t.board.RowDeleteQ(t.b);
         t.board.ClickBack();
       },
       {"slot 2 has no clue area", 2}},
      // Open cells are one line for the slot, not one each.
      {"open cells",
       [](GenCheck& t) { t.board.WordClearAllValue(t.b->CellsPos); },
       {"slot 2 has 4 open cells", 2}},
      {"a name that is no crossword's", [](GenCheck&) {}, {"the name Мій is not a crossword's name", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const auto before = Lines();
    EXPECT_FALSE(Has(before, c.line));
    c.make(*this);
    const auto lines = Lines(std::string(c.what).starts_with("a name") ? "Мій" : "UA_Normal_0");
    EXPECT_TRUE(Has(lines, c.line)) << ::testing::PrintToString(lines);
  }
}

// The answers come from the list the word inspector searches, and a board not named yet is of the
// gates' language.
TEST_F(GenCheck, AnswersAreLookedUpInTheWordInspectorsList) {
  testing::LoadLists(find, tmp.path(), Language::UA,
                     {{"words_UA_base.txt", "кіно\nкора\nкоза\n"}, {"words_UA_noun.txt", "кіно\nкора\n"}});
  board.WordSetValue(b->CellsPos, u"КОЗА");
  GateLists lists;
  lists.language = Language::UA;
  GateContext gates;
  gates.lists = &lists;
  struct Case {
    WordFilterType list;
    std::string name;
    bool flagged;
  };
  const Case cases[] = {{WordFilterType::noun, "UA_Normal_0", true},
                        {WordFilterType::all, "UA_Normal_0", false},
                        {WordFilterType::all, "Мій", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.list));
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    for (const CheckLine& l : CheckBoard(board, c.name, find, c.list, &gates))
      lines.push_back(l.text);
    EXPECT_EQ(std::ranges::find(lines, "КОЗА is not in the word list") != lines.end(), c.flagged)
        << ::testing::PrintToString(lines);
  }
}

TEST_F(GenCheck, TheAuthorsOwnCluesNeedNoLexiconAndFreeCellsAreOneLine) {
  const auto lines = Lines();
  // An empty clue is named once, as empty.
  a->qInfo.text.clear();
  for (const auto& [text, slot] : Lines())
    EXPECT_EQ(text.find("away"), std::string::npos) << text;
  for (const auto& [text, slot] : lines) {
    EXPECT_EQ(text.find("lexicon"), std::string::npos) << text;
    EXPECT_EQ(text.find("КОРА"), std::string::npos) << text;
  }
  // 130 cells, 8 letters and 2 clues: the rest are neither, one line for them all.
  EXPECT_TRUE(Has(lines, {"120 cells are neither letters nor clues, the first (0, 0)", 0}))
      << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace strilka::Generator
