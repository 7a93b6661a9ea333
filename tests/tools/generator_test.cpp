// Arrow-word layouts and their fill: the layout rules, checked with the play board's arrows, and the
// fill's crossings, repeats, allowed words and determinism.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "model/crossword.h"
#include "tools/generator/autofill.h"
#include "tools/generator/layout.h"

namespace strilka::Generator {
namespace {

TEST(Layouts, ABoardGetsAValidDenseLayoutAndASeedGivesTheSameOne) {
  for (const Vec2i& size : {Crossword::sizes[0], Vec2i{7, 9}}) {
    const auto layout = MakeLayout(size, 5);
    ASSERT_TRUE(layout) << size.x << "x" << size.y;
    EXPECT_EQ(CheckLayout(*layout), "") << DrawLayout(*layout);
    EXPECT_GE(layout->LetterShare(), 0.7);
    EXPECT_EQ(DrawLayout(*MakeLayout(size, 5)), DrawLayout(*layout));
    EXPECT_NE(DrawLayout(*MakeLayout(size, 6)), DrawLayout(*layout));
  }
}

Layout FromText(const std::vector<std::string>& rows) {
  Layout l;
  l.size = {static_cast<int>(rows[0].size()), static_cast<int>(rows.size())};
  for (const std::string& row : rows) {
    for (char c : row)
      l.clue.push_back(c == '#');
  }
  if (auto slots = SlotsOf(l.size, l.clue)) l.slots = *slots;
  return l;
}

TEST(Layouts, TheChecksNameEveryBrokenRule) {
  const LayoutRules loose{12, 0.0};
  const std::vector<std::string> sound = {"#.#", "#..", "#.."};
  EXPECT_EQ(CheckLayout(FromText(sound), loose), "");
  EXPECT_EQ(FromText(sound).slots.size(), 4u);
  struct Case {
    const char* name;
    std::function<void(Layout&)> breakIt;
    const char* problem;
  };
  for (const Case& c : {
           Case{"an answer dropped", [](Layout& l) { l.slots.pop_back(); }, "leads 0 answers, not 1"},
           Case{"a clue led from elsewhere",
                [](Layout& l) {
                  l.slots[3].clue = {2, 0};
                },
                "does not point into its answer's first letter"},
           Case{"two answers on one clue", [](Layout& l) { l.slots[1].clue = l.slots[0].clue; },
                "leads 2 answers"},
           Case{"a letter made a clue", [](Layout& l) { l.clue[4] = 1; },
                "runs over (1, 1), not a letter cell"},
           Case{"a long answer",
                [](Layout& l) {
                  l.slots[0].cells.resize(13, {1, 1});
                },
                "longer than 12"},
       }) {
    Layout l = FromText(sound);
    c.breakIt(l);
    const std::string problems = CheckLayout(l, loose);
    EXPECT_NE(problems.find(c.problem), std::string::npos) << c.name << ":\n" << problems;
  }
  EXPECT_NE(CheckLayout(FromText({"#.#", "#.#", "##."}), loose).find("(2, 2) is in 0 answers"),
            std::string::npos);
  EXPECT_NE(CheckLayout(FromText(sound)).find("letters are 55 % of the cells"), std::string::npos);
  // Runs with no clue cell beside their first letters cannot be answers.
  EXPECT_FALSE(SlotsOf({3, 2}, {0, 0, 0, 0, 0, 0}));
}

struct Fill : ::testing::Test {
  static WordFind& Words() {
    static WordFind* find = [] {
      auto* f = new WordFind;
      f->folder = STRILKA_WORDS_DIR;
      f->LoadWordSet(Language::UA, f->wDataUA);
      return f;
    }();
    return *find;
  }
};

TEST_F(Fill, CrossingsAgreeNoAnswerRepeatsAndOnlyAllowedWordsGoIn) {
  const auto layout = MakeLayout(Crossword::sizes[0], 3);
  ASSERT_TRUE(layout);
  FillOptions options;
  options.filter = {Language::UA, WordFilterType::noun, {0, 100}};
  options.seed = 3;
  const auto answers = AutoFill(*layout, Words(), options);
  ASSERT_TRUE(answers);
  ASSERT_EQ(answers->size(), layout->slots.size());
  std::map<std::pair<int, int>, char16_t> letters;
  std::set<std::u16string> nouns;
  for (const auto& bucket : Words().wDataUA.wordsNoun)
    nouns.insert(bucket.begin(), bucket.end());
  for (size_t s = 0; s < answers->size(); ++s) {
    const Slot& slot = layout->slots[s];
    ASSERT_EQ((*answers)[s].size(), slot.cells.size());
    EXPECT_TRUE(nouns.count((*answers)[s]));
    for (size_t k = 0; k < slot.cells.size(); ++k) {
      auto [it, fresh] = letters.try_emplace({slot.cells[k].x, slot.cells[k].y}, (*answers)[s][k]);
      EXPECT_EQ(it->second, (*answers)[s][k])
          << "the crossing at " << slot.cells[k].x << "," << slot.cells[k].y;
    }
  }
  EXPECT_EQ(std::set<std::u16string>(answers->begin(), answers->end()).size(), answers->size());

  EXPECT_EQ(*AutoFill(*layout, Words(), options), *answers) << "the same seed fills the same";
  // None of the first fill's words allowed: another fill all the same.
  const std::set<std::u16string> taken(answers->begin(), answers->end());
  options.allowed = [&](const std::u16string& w) { return !taken.count(w); };
  const auto other = AutoFill(*layout, Words(), options);
  ASSERT_TRUE(other);
  for (const auto& w : *other)
    EXPECT_FALSE(taken.count(w));
}

TEST_F(Fill, AnUnfillableLayoutIsReportedWithinItsLimit) {
  const auto layout = MakeLayout(Crossword::sizes[0], 3);
  FillOptions options;
  options.filter = {Language::UA, WordFilterType::noun, {0, 100}};
  options.allowed = [](const std::u16string& w) { return w.size() == 5; };  // other lengths have no words
  options.timeLimitSeconds = 1;
  FillStats stats;
  EXPECT_FALSE(AutoFill(*layout, Words(), options, &stats));
  EXPECT_GE(stats.attempts, 1);
  options.filter.language = Language::NONE;
  EXPECT_FALSE(AutoFill(*layout, Words(), options));
}

}  // namespace
}  // namespace strilka::Generator
