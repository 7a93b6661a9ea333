// Arrow-word layouts and their fill: the layout rules, checked with the play board's arrows, and the
// fill's crossings, repeats, allowed words and determinism.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "model/converter.h"
#include "model/cross_id.h"
#include "model/crossword.h"
#include "model/res_helper.h"
#include "model/text_helper.h"
#include "platform/base/text.h"
#include "platform/services/files.h"
#include "support/test_support.h"
#include "tools/generator/autofill.h"
#include "tools/generator/clues.h"
#include "tools/generator/crossword_maker.h"
#include "tools/generator/gates.h"
#include "tools/generator/layout.h"
#include "tools/generator/pattern.h"
#include "tools/generator/word_text.h"

namespace strilka::Generator {
namespace {

// Follows a crossword from an empty board to the shipped catalogue: MakeLayout turns a size, a
// seed and rules into slots, AutoFill gives each slot a word, and the clue lexicons supply the
// texts. CheckLayout and CheckCrossword judge the results by returning the problems as text, empty
// when there are none. The tests first make something sound and see it pass, then damage a copy
// and look for the named problem. Layouts, patterns and small fills run on data made here, while
// the larger fills, the lexicons and the catalogue tests read the project's own files.
TEST(Layouts, ABoardGetsAValidDenseLayoutAndASeedGivesTheSameOne) {
  // The second size, 7x9, is smaller than the 9x12 board, so the rules are tried on more than one
  // shape.
  for (const Vec2i& size : {Crossword::sizes[0], Vec2i{7, 9}}) {
    const auto layout = MakeLayout(size, 5);
    ASSERT_TRUE(layout) << size.x << "x" << size.y;
    EXPECT_EQ(CheckLayout(*layout), "") << DrawLayout(*layout);
    EXPECT_GE(layout->LetterShare(), 0.7);
    EXPECT_LE(layout->slots.size(), 30u) << "the play board's clue cells";
    // The drawings are compared as text, which also shows the board when the test fails. A seed
    // that changed nothing would pass this line, so the next one asks for another board from
    // another seed.
    EXPECT_EQ(DrawLayout(*MakeLayout(size, 5)), DrawLayout(*layout));
    EXPECT_NE(DrawLayout(*MakeLayout(size, 6)), DrawLayout(*layout));
  }
}

// The largest board has room for more clue cells than the play board has clues: spare clue cells
// widen the areas beside them.
TEST(Layouts, EveryStageGetsALayoutWithinThePlayBoardsThirtyClues) {
  // The stage number is used both for the rules and as the index of the board size, so the two
  // lists have to keep the same order.
  for (int stage = 0; stage < kStageCount; ++stage) {
    const LayoutRules rules = LayoutRulesFor(static_cast<Stage>(stage));
    const auto layout = MakeLayout(Crossword::sizes[static_cast<size_t>(stage)], 3, rules);
    ASSERT_TRUE(layout) << stage;
    // Checked under the rules it was made with; another stage's rules, or the defaults, could ask
    // for something else.
    EXPECT_EQ(CheckLayout(*layout, rules), "") << DrawLayout(*layout);
    EXPECT_LE(layout->slots.size(), 30u);
  }
}

// Reads a board from text, '#' for a clue cell and any other character for a letter, stored row by
// row. The width is taken from the first row, so there must be a first row and the others must be
// as long. When SlotsOf finds no valid set of answers the slots stay empty, and the checks then
// report the letters that no answer covers.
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

// The sound board has 5 letters in 9 cells and four answers: two down and two across. Each row
// damages one field of a fresh copy, and the loose rules keep the letter share out of the results.
TEST(Layouts, TheChecksNameEveryBrokenRule) {
  LayoutRules loose;
  // 5 of 9 is 55 %, under the share the default rules ask for, as the check with those rules
  // further down confirms.
  loose.minLetterShare = 0;
  const std::vector<std::string> sound = {"#.#", "#..", "#.."};
  EXPECT_EQ(CheckLayout(FromText(sound), loose), "");
  EXPECT_EQ(FromText(sound).slots.size(), 4u);
  struct Case {
    const char* name;
    // The change is made after the slots have been worked out, so slots and clue cells can
    // contradict each other, which FromText alone would not produce.
    std::function<void(Layout&)> breakIt;
    const char* problem;
  };
  for (const Case& c : {
           Case{"an answer dropped", [](Layout& l) { l.slots.pop_back(); }, "is in 0 clue areas, not 1"},
           Case{"a clue led from elsewhere",
                [](Layout& l) {
                  // (2, 0) is a clue cell, but it stands above the short column at the right. An
                  // answer that begins elsewhere cannot be led from it.
                  l.slots[3].clue = {2, 0};
                },
                "does not point into its answer's first letter"},
           Case{"two answers on one clue", [](Layout& l) { l.slots[1].clue = l.slots[0].clue; },
                "is in 2 clue areas"},
           Case{"a letter made a clue", [](Layout& l) { l.clue[4] = 1; },
                "runs over (1, 1), not a letter cell"},
           Case{"a long answer",
                [](Layout& l) {
                  // Thirteen cells, one more than the longest answer allowed. The added ones all
                  // repeat (1, 1), so other problems may be reported as well and the test looks
                  // only for its own.
                  l.slots[0].cells.resize(13, {1, 1});
                },
                "longer than 12"},
       }) {
    Layout l = FromText(sound);
    c.breakIt(l);
    const std::string problems = CheckLayout(l, loose);
    EXPECT_NE(problems.find(c.problem), std::string::npos) << c.name << ":\n" << problems;
  }
  // The letter at (2, 2) has no letter beside or above it, so no run of two or more contains it
  // and it belongs to no answer.
  EXPECT_NE(CheckLayout(FromText({"#.#", "#.#", "##."}), loose).find("(2, 2) is in 0 answers"),
            std::string::npos);
  EXPECT_NE(CheckLayout(FromText(sound)).find("letters are 55 % of the cells"), std::string::npos);
  // Runs with no clue cell beside their first letters cannot be answers.
  EXPECT_FALSE(SlotsOf({3, 2}, {0, 0, 0, 0, 0, 0}));
}

// In this board column 1 leads three answers and column 0 leads none. Each cell of column 0 is
// joined to its neighbour on the right, which gives three 2x1 areas beginning at x = 0; the fourth
// answer is led from (3, 0) by a single cell.
TEST(Layouts, AClueCellThatLeadsNothingWidensTheAreaBesideIt) {
  LayoutRules loose;
  loose.minLetterShare = 0;
  const std::vector<std::string> wide = {"##.#", "##..", "##.."};
  const Layout l = FromText(wide);
  ASSERT_EQ(l.slots.size(), 4u);
  int wideAreas = 0;
  for (const Slot& s : l.slots)
    wideAreas += s.clue.x == 0 && s.clueSize == Vec2i{2, 1};
  EXPECT_EQ(wideAreas, 3) << "the left column's spare cells join the clue cells beside them";
  EXPECT_EQ(CheckLayout(l, loose), "");
  // FromText calls SlotsOf with its default area size, so the cells are built again here to pass
  // the limit of one cell directly.
  std::vector<uint8_t> clue;
  for (const std::string& row : wide) {
    for (char c : row)
      clue.push_back(c == '#');
  }
  EXPECT_FALSE(SlotsOf({4, 3}, clue, 1)) << "without areas the spare clue cells lead nothing";
  Layout tooWide = l;
  // 2x2 makes four cells, over the limit of two, although the width alone would be allowed.
  tooWide.slots[0].clueSize = {2, 2};
  EXPECT_NE(CheckLayout(tooWide, loose).find("is not an area of 1 to 2 clue cells"), std::string::npos);
}

// The round trip goes through the written text and not only through the Pattern objects. Two
// patterns with the same cells and different names show that a pattern is found by its name and
// that the order is kept.
TEST(Patterns, ALayoutKeptAsAPatternComesBackTheSame) {
  const Vec2i size = Crossword::sizes[1];
  const auto layout = MakeLayout(size, 2, LayoutRulesFor(Stage::Normal));
  ASSERT_TRUE(layout);
  const std::vector<Pattern> kept =
      ReadPatterns(WritePatterns({PatternOf(*layout, "First"), PatternOf(*layout, "Second")}));
  ASSERT_EQ(kept.size(), 2u);
  // The pointer leads into `kept`, so it is good only while that vector is neither changed nor
  // destroyed.
  EXPECT_EQ(FindPattern(kept, "Second"), &kept[1]);
  EXPECT_EQ(FindPattern(kept, "second"), nullptr) << "names compare exactly";
  EXPECT_EQ(PatternFileKey(size), "Generator/[P] 10x13");
  std::string problems;
  const auto back = LayoutOf(kept[0], size, &problems);
  // `back` is read through the pointer below, so the test must stop here when there is no layout.
  ASSERT_TRUE(back) << problems;
  EXPECT_EQ(DrawLayout(*back), DrawLayout(*layout));
  ASSERT_EQ(back->slots.size(), layout->slots.size());
  // Slot by slot, because the areas and the order of the answers have to survive too, not only the
  // pattern of clue and letter cells.
  for (size_t i = 0; i < back->slots.size(); ++i) {
    EXPECT_EQ(back->slots[i].clue, layout->slots[i].clue);
    EXPECT_EQ(back->slots[i].clueSize, layout->slots[i].clueSize);
  }
  // The pattern comes from the 10x13 board, so some of its cells lie outside 9x12. LayoutOf
  // refuses the whole pattern instead of cutting it down.
  EXPECT_FALSE(LayoutOf(kept[0], Crossword::sizes[0], &problems)) << "another board's pattern";
  EXPECT_NE(problems.find("off the 9x12 board"), std::string::npos) << problems;
}

TEST(Patterns, ABrokenPatternOrADamagedFileIsNamed) {
  // An author's tall clue area is kept; a generated layout would not have it.
  const Pattern sound{"Sound",
                      {{{{1, 0}, {1, 1}, {1, 2}}, {{0, 0}, {0, 1}, {0, 2}}},
                       {{{3, 0}, {3, 1}, {3, 2}}, {{2, 0}, {2, 1}, {2, 2}}}}};
  // The sound pattern is a 4x3 board of two answers down, in columns 1 and 3. Each has the whole
  // column to its left as its clue area.
  std::string problems;
  EXPECT_TRUE(LayoutOf(sound, {4, 3}, &problems)) << problems;
  struct Case {
    const char* name;
    std::function<void(Pattern&)> breakIt;
    const char* problem;
  };
  for (const Case& c : {
           Case{"a gap in a slot",
                [](Pattern& p) {
                  // The cells become (1, 0), (1, 1) and (1, 3). The step from row 1 to row 3 skips
                  // a cell, so they no longer form one run.
                  p.words[0].wPoses[2] = {1, 3};
                },
                "not a straight run"},
           Case{"one letter", [](Pattern& p) { p.words[0].wPoses.resize(1); }, "two cells or more"},
           Case{"no clue area", [](Pattern& p) { p.words[1].qPoses.clear(); }, "a clue area"},
           Case{"a ragged area",
                [](Pattern& p) {
                  // The two cells span a box of 1x3, which would need three. (2, 1) is missing, so
                  // the area is not a full rectangle.
                  p.words[1].qPoses = {{2, 0}, {2, 2}};
                },
                "not a rectangle"},
           Case{"two answers on one area", [](Pattern& p) { p.words[1].qPoses = p.words[0].qPoses; },
                "is in 2 clue areas"},
       }) {
    // LayoutOf takes the pattern as const input, but breakIt does not, so each case works on its
    // own copy.
    Pattern p = sound;
    c.breakIt(p);
    EXPECT_FALSE(LayoutOf(p, {4, 3}, &problems)) << c.name;
    EXPECT_NE(problems.find(c.problem), std::string::npos) << c.name << ":\n" << problems;
  }
  // From the outside in: no text at all, a root that is no object, a pattern without words, a cell
  // without y, and a y far beyond a board. Each must end in std::runtime_error or a type derived
  // from it; a parser's exception of an unrelated type would fail the test.
  for (const char* damaged :
       {"", "[1,2]", R"({"array":[{"Name":"A"}]})",
        R"({"array":[{"Name":"A","words":[{"wPoses":[{"x":1}],"qPoses":[]}]}]})",
        R"({"array":[{"Name":"A","words":[{"wPoses":[{"x":1,"y":99999}],"qPoses":[]}]}]})"})
    EXPECT_THROW(ReadPatterns(damaged), std::runtime_error) << damaged;
}

// The Ukrainian word list is loaded once, on the first call of Words, and shared by the tests of
// this fixture. The object is kept until the process ends, so no destructor order matters. A test
// must leave it unchanged, or later tests would depend on the order they run in.
struct Fill : ::testing::Test {
  static WordFind& Words() {
    static WordFind* find = [] {
      auto* f = new WordFind;
      f->folder = STRILKA_WORDS_DIR;
      f->Load(Language::UA);
      return f;
    }();
    return *find;
  }
};

// The layout and the fill both use fixed seeds, so a failure can be repeated exactly.
TEST_F(Fill, CrossingsAgreeNoAnswerRepeatsAndOnlyAllowedWordsGoIn) {
  const auto layout = MakeLayout(Crossword::sizes[0], 3, LayoutRulesFor(Stage::Easy));
  ASSERT_TRUE(layout);
  FillOptions options;
  options.filter = {Language::UA, WordFilterType::noun, {0, 100}};
  options.seed = 3;
  options.timeLimitSeconds = 600;  // the node budget decides, not a loaded machine's clock
  const auto answers = AutoFill(*layout, Words(), options);
  ASSERT_TRUE(answers);
  // Answers and slots are matched by index alone, so the counts must agree before the loop reads
  // both.
  ASSERT_EQ(answers->size(), layout->slots.size());
  // The letter first seen in each cell. try_emplace leaves an existing entry as it is, so when a
  // second answer crosses the cell, its letter is compared with that of the first.
  std::map<std::pair<int, int>, char16_t> letters;
  // The nouns are stored in several buckets; one set makes the lookup of each answer independent
  // of how they are divided.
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
  // A set drops duplicates, so equal sizes mean that no answer is used twice.
  EXPECT_EQ(std::set<std::u16string>(answers->begin(), answers->end()).size(), answers->size());

  EXPECT_EQ(*AutoFill(*layout, Words(), options), *answers) << "the same seed fills the same";
  // None of the first fill's words allowed: another fill all the same.
  const std::set<std::u16string> taken(answers->begin(), answers->end());
  // The seed is the same but the words of the first fill are refused, so the two fills can have no
  // word in common. The lambda holds `taken` by reference, which must outlive the calls that use
  // these options.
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
  // The predicate narrows the filter further. The board also has answers of other lengths, and for
  // those no candidate is left.
  options.allowed = [](const std::u16string& w) { return w.size() == 5; };  // other lengths have no words
  options.timeLimitSeconds = 1;
  FillStats stats;
  EXPECT_FALSE(AutoFill(*layout, Words(), options, &stats));
  // Counts at least one attempt, so the failure is reported after the fill was tried and the
  // statistics are filled in without a result too.
  EXPECT_GE(stats.attempts, 1);
  options.filter.language = Language::NONE;
  EXPECT_FALSE(AutoFill(*layout, Words(), options));
}

// Small boards on a word list of the test's own: what the fill must find, and what it must report as
// impossible without a search.
struct SmallFill : ::testing::Test {
  testing::TempDir tmp;
  WordFind find;
  // Writes the words as the English noun list of a temporary folder and loads them from there. It
  // may be called again within one test: the cases below need each load to replace the words of
  // the one before, or a word missing from one list would still be found.
  void Words(const std::vector<std::string>& words) {
    std::filesystem::create_directories(tmp.path() / "WordFinder");
    std::string list;
    for (const std::string& w : words)
      list += w + "\n";
    testing::WriteFile(tmp / "WordFinder/words_EN_noun.txt", list);
    find.folder = tmp.path().string();
    find.Load(Language::EN);
  }
  // Rows of letters as answers across, columns as answers down (a board all of letters).
  static Layout Square(int size) {
    // Slots come in a fixed order, the rows first and then the columns, and each cell lies in one
    // of each. With size 2 that makes four answers, and each of the four letters is a crossing.
    // The clue fields keep their defaults, because the fill needs only the cells.
    Layout l;
    l.size = {size, size};
    l.clue.assign(static_cast<size_t>(size * size), 0);
    for (int horizontal = 1; horizontal >= 0; --horizontal) {
      for (int i = 0; i < size; ++i) {
        Slot s;
        s.horizontal = horizontal != 0;
        for (int k = 0; k < size; ++k)
          s.cells.push_back(horizontal ? Vec2i{k, i} : Vec2i{i, k});
        l.slots.push_back(s);
      }
    }
    return l;
  }
  // `count` answers of three letters that cross nothing.
  static Layout Apart(int count) {
    // One answer per row. Without crossings, the ban on repeats is the only thing that ties the
    // answers together.
    Layout l;
    l.size = {3, count};
    l.clue.assign(static_cast<size_t>(3 * count), 0);
    for (int y = 0; y < count; ++y)
      l.slots.push_back(Slot{{{0, y}, {1, y}, {2, y}}, {0, 0}, {1, 1}, true});
    return l;
  }
  // A limit of ten minutes leaves it to the search to end by finding a fill or proving that there
  // is none. Tests about the clock or about cancelling change this afterwards.
  static FillOptions Options(int threads) {
    FillOptions o;
    o.filter = {Language::EN, WordFilterType::noun, {0, 100}};
    o.threads = threads;
    o.timeLimitSeconds = 600;
    return o;
  }
};

// In the one square, ab and cd lie across, which makes ac and bd the columns. Turned over its
// diagonal, ac and bd lie across and the same four words fill it, so the case compares a set and
// not the places. Without bd the second column has no word, and a lone aa would have to be used
// four times.
TEST_F(SmallFill, FindsTheFillThereIsKeepingTheLettersSetOrProvesThereIsNone) {
  const std::vector<std::string> first = {"ab", "cd", "ac", "bd"}, second = {"xy", "zw", "xz", "yw"};
  std::vector<std::string> both = first;
  both.insert(both.end(), second.begin(), second.end());
  struct Case {
    const char* what;
    std::vector<std::string> words;
    // A dot leaves the cell free. On a 2x2 board "x..." fixes the top left letter and "...d" the
    // bottom right one. An empty string sets nothing, while one whose length does not match the
    // board gives no fill.
    std::u16string letters;         // the board's letters set, row by row
    std::set<std::string> answers;  // either way round (a square's transpose fills it too); empty: none
  };
  for (const Case& c : {
           Case{"the one square", first, u"", {"ab", "cd", "ac", "bd"}},
           Case{"a crossing without a word", {"ab", "cd", "ac"}, u"", {}},
           Case{"no answer twice", {"aa"}, u"", {}},
           Case{"a letter set picks the square", both, u"x...", {"xy", "zw", "xz", "yw"}},
           Case{"another letter set, the other square", both, u"...d", {"ab", "cd", "ac", "bd"}},
           Case{"a capital set is the same letter", both, u"X...", {"xy", "zw", "xz", "yw"}},
           Case{"a letter set that no word has there", both, u".q..", {}},
           Case{"letters set on a board of another size", both, u"x..", {}},
       }) {
    Words(c.words);
    // A single thread and several must come to the same result, both for what is found and for
    // what is proven.
    for (int threads : {1, 3}) {
      FillOptions o = Options(threads);
      o.letters = c.letters;
      FillStats stats;
      const auto answers = AutoFill(Square(2), find, o, &stats);
      std::set<std::string> got;
      // No fill becomes an empty list here, so the comparison with an empty `answers` covers it
      // without a branch of its own.
      for (const auto& a : answers.value_or(std::vector<std::u16string>{}))
        got.insert(text::Utf16ToUtf8(a));
      EXPECT_EQ(got, c.answers) << c.what << ", " << threads << " threads";
      // `proven` says that no fill exists, so it must be false when one was found, and true for
      // each case without answers.
      EXPECT_EQ(stats.proven, c.answers.empty()) << c.what;
    }
  }
}

// Fourteen answers from thirteen words: no fill, and no quick proof of it either (each order of the
// words is tried), so only the limits end the search.
TEST_F(SmallFill, ALongSearchEndsAtItsDeadlineOrWhenCancelled) {
  // The words are xay, xby and so on up to xmy. They have the same length and differ only in the
  // middle letter, so each fits each row.
  std::vector<std::string> words;
  for (char c = 'a'; c < 'a' + 13; ++c)
    words.push_back(std::string("x") + c + "y");
  Words(words);
  for (int threads : {1, 3}) {
    FillOptions o = Options(threads);
    // Far too short to try the 13! orders of the words, which are more than six thousand million.
    // The search must give up without claiming a proof.
    o.timeLimitSeconds = 0.2;
    FillStats stats;
    EXPECT_FALSE(AutoFill(Apart(14), find, o, &stats));
    EXPECT_FALSE(stats.proven);

    std::atomic<bool> cancel{false};
    // The options are built anew to bring back the long limit, so that only the flag can end the
    // next search in reasonable time.
    o = Options(threads);
    o.cancel = &cancel;
    // The flag is set from another thread after a tenth of a second, when the search is meant to
    // be under way. The thread holds `cancel` by reference and is joined before the test touches
    // the flag again.
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      cancel = true;
    });
    EXPECT_FALSE(AutoFill(Apart(14), find, o, &stats));
    stopper.join();
    EXPECT_FALSE(stats.proven);
    // Cancelled before it starts, a board it could fill is not filled.
    EXPECT_FALSE(AutoFill(Apart(13), find, o));
    // `o` still points at this flag, so clearing it is enough to let the same options run.
    // Thirteen rows and thirteen words do have a fill, which shows that the failure just before
    // came from the flag.
    cancel = false;
    EXPECT_TRUE(AutoFill(Apart(13), find, o));
  }
}

// The rule works in both directions and on stems: Потягнути contains потяг, Водяна shares the stem
// of вода, and Sun is the beginning of sunflower. Capitals make no difference, as the pair ДІМ and
// дім shows.
TEST(Clues, AClueNeverHoldsItsAnswerOrItsStem) {
  struct Case {
    std::u16string answer, clue;
    bool holds;
  };
  for (const Case& c : {Case{u"кіт", u"Свійська тварина", false}, Case{u"кіт", u"Великий кіт", true},
                        Case{u"потяг", u"Потягнути", true}, Case{u"вода", u"Водяна пара", true},
                        Case{u"sun", u"The star", false}, Case{u"sunflower", u"Sun", true},
                        Case{u"hen", u"Chicken", false}, Case{u"ДІМ", u"дім", true}}) {
    EXPECT_EQ(ClueHoldsAnswer(c.answer, c.clue), c.holds)
        << text::Utf16ToUtf8(c.answer) << " / " << text::Utf16ToUtf8(c.clue);
  }
  // The lexicons of the project keep the rule on every line.
  for (const char* lang : {"UA", "EN", "RU"}) {
    // A lexicon of its own for each language, so `skipped` and the size describe a single file.
    ClueLexicon lexicon;
    lexicon.Load(std::string(STRILKA_WORDS_DIR) + "/content-src/clues/" + lang + ".tsv");
    EXPECT_GT(lexicon.size(), 3000u) << lang;
    EXPECT_EQ(lexicon.skipped, 0u) << lang;
  }
}

// The team's own clues come first, then the shorter in letters (not bytes: Cyrillic is two a letter),
// ties as the file lists them; the answer is found in any case.
TEST(Clues, SuggestionsAreRankedTeamFirstThenShorter) {
  testing::TempDir tmp;
  // The rows are deliberately out of order, with a clue from the other source first and the
  // longest of the team's before the shortest, so file order alone cannot give the expected
  // result.
  testing::WriteFile(tmp / "UA.tsv",
                     "answer\tclue\tsource\nкора\tоболонка стовбура\tmythes-uk\nкора\tшкірка\tteam\n"
                     "кора\tbark cover\tteam\nкора\tлуб\tmythes-uk\nкора\tшкура\tteam\n");
  ClueLexicon lexicon;
  lexicon.Load(tmp / "UA.tsv");
  std::vector<std::string> got;
  for (const ClueEntry& e : RankedClues(lexicon, u"КОРА"))
    got.push_back(e.text + "/" + e.source);
  // Among the team's clues шкура has 5 letters, шкірка 6 and "bark cover" more. Counted in UTF-8
  // bytes шкірка would be 12 and "bark cover" 10, and the two would change places. луб is the
  // shortest of all but comes after them, because the source is compared before the length.
  EXPECT_EQ(got, (std::vector<std::string>{"шкура/team", "шкірка/team", "bark cover/team", "луб/mythes-uk",
                                           "оболонка стовбура/mythes-uk"}));
  EXPECT_TRUE(RankedClues(lexicon, u"кава").empty());

  // A build on the trusted clues alone: an answer left with none is gone.
  testing::WriteFile(tmp / "UA.tsv",
                     "answer\tclue\tsource\nкора\tлуб\tmythes-uk\nкора\tшкура\tteam\n"
                     "лід\tсало\tmythes-uk\n");
  // Loads into the lexicon already in use. The expected list below holds only шкура, so nothing of
  // the first file may remain.
  lexicon.Load(tmp / "UA.tsv");
  // Removes the clues of other sources. кора keeps one clue, while лід loses its only one and must
  // then count as absent, not as an answer with an empty list.
  lexicon.KeepSources({"team"});
  got.clear();
  for (const ClueEntry& e : RankedClues(lexicon, u"кора"))
    got.push_back(e.text);
  EXPECT_EQ(got, std::vector<std::string>{"шкура"});
  EXPECT_FALSE(lexicon.Has(u"лід"));
  EXPECT_EQ(lexicon.size(), 1u);
}

// A crossword put together from a filled layout keeps every rule; each fault is named.
TEST_F(Fill, AMadeCrosswordIsCheckedForEveryRule) {
  // The same board, rules and seeds as in the fill test above, so the crossword rests on a fill
  // that is checked there.
  const auto layout = MakeLayout(Crossword::sizes[0], 3, LayoutRulesFor(Stage::Easy));
  FillOptions options;
  options.filter = {Language::UA, WordFilterType::noun, {0, 100}};
  options.seed = 3;
  options.timeLimitSeconds = 600;
  const auto answers = AutoFill(*layout, Words(), options);
  ASSERT_TRUE(answers);
  testing::TempDir tmp;
  // Each answer gets the same harmless clue in a lexicon of its own, so the check depends on the
  // rules and not on what the real lexicon holds for these words.
  std::string tsv = "answer\tclue\tsource\n";
  for (const auto& a : *answers)
    tsv += text::Utf16ToUtf8(a) + "\tRiddle\ttest\n";
  testing::WriteFile(tmp / "UA.tsv", tsv);
  ClueLexicon clues;
  clues.Load(tmp / "UA.tsv");
  Crossword made;
  made.name = "UA_Easy_5";
  made.size = layout->size;
  // Slot s, answer s and word s belong together, and the cases below reach their words by this
  // index. The clue's place and area are copied from the slot, so the arrows stay those of the
  // layout.
  for (size_t s = 0; s < answers->size(); ++s) {
    std::vector<Letter> letters;
    // The fill works in small letters and the board shows capitals. Taking letter k from the
    // capital form relies on Upper keeping the length of the word.
    for (size_t k = 0; k < layout->slots[s].cells.size(); ++k)
      letters.emplace_back(layout->slots[s].cells[k], Upper((*answers)[s])[k]);
    made.words.emplace_back(
        Question(layout->slots[s].clue, layout->slots[s].clueSize, Question::Type::Text, "Riddle"), letters);
  }
  // The crossword must be faultless before it is damaged, or a case could pass on a problem that
  // was there from the start.
  EXPECT_EQ(CheckCrossword(made, Words(), clues), "");
  struct Case {
    const char* name;
    std::function<void(Crossword&)> breakIt;
    const char* problem;
  };
  for (const Case& c : {
           Case{"a clue naming its answer",
                [](Crossword& x) { x.words[0].question.content = text::Utf16ToUtf8(x.words[0].Value()); },
                "gives"},
           Case{"an empty clue", [](Crossword& x) { x.words[1].question.content.clear(); },
                "has an empty clue"},
           Case{"an answer twice", [](Crossword& x) { x.words.push_back(x.words[0]); }, "is an answer twice"},
           Case{"a word not in the list",
                [](Crossword& x) {
                  // Ъ is not a letter of the Ukrainian alphabet, so no word of the list can
                  // consist of it. Crossing answers may be reported too, as they no longer agree.
                  for (Letter& l : x.words[2].letters)
                    l.value = u'Ъ';
                },
                "is not in the word list"},
           Case{"a clue moved away",
                [](Crossword& x) {
                  // (8, 11) is the bottom right cell of the 9x12 board, away from the area the
                  // layout gave to this answer.
                  x.words[3].question.position = {8, 11};
                },
                "is not an area of"},
           Case{"a misnamed file", [](Crossword& x) { x.name = "Puzzle"; }, "is not a crossword's name"},
       }) {
    Crossword broken = made;
    c.breakIt(broken);
    const std::string problems = CheckCrossword(broken, Words(), clues);
    EXPECT_NE(problems.find(c.problem), std::string::npos) << c.name << ":\n" << problems;
  }
}

// Every row of the team's picture list has its drawing rasterised, and each language finds it by the
// answer as the board spells it: an apostrophe is no letter of the board (м'яч fills as мяч).
TEST(Catalogue, EveryDrawingIsFoundByItsAnswerInEachLanguage) {
  const std::string folder = std::string(STRILKA_WORDS_DIR) + "/content-src/pictures";
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(testing::ReadFile(folder + "/pictures.tsv"));
  std::string line;
  // Must be read before the loop, or the column titles would be taken for a drawing.
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    // Splits by hand so that an empty cell at the end of a line still counts, which reading with
    // getline up to each tab would lose. Without a further tab, substr is given npos and takes the
    // rest of the line.
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      cells.push_back(line.substr(from, tab == std::string::npos ? tab : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    ASSERT_EQ(cells.size(), 4u) << line;
    rows.push_back(cells);
  }
  EXPECT_GE(rows.size(), 120u);
  // Column 0 is the name of the drawing and columns 1 to 3 are the languages, the number that
  // PictureLexicon::Load takes.
  for (int column = 1; column <= 3; ++column) {
    PictureLexicon drawings;
    drawings.Load(folder, column);
    for (const auto& row : rows) {
      EXPECT_TRUE(std::filesystem::exists(folder + "/png/" + row[0] + ".png")) << row[0];
      // A dash marks a drawing without an answer in this language. The image file was already
      // required above, since it does not depend on the language.
      if (row[static_cast<size_t>(column)] == "-") continue;
      // Brings the listed spelling to the form of a filled answer: small letters, without
      // apostrophes.
      std::u16string answer = Lower(text::Utf8ToUtf16(row[static_cast<size_t>(column)]));
      std::erase(answer, u'\'');
      const PictureClue* found = drawings.Find(answer);
      // ASSERT and not EXPECT, because the next line reads through the pointer.
      ASSERT_NE(found, nullptr) << row[static_cast<size_t>(column)];
      EXPECT_EQ(found->name, row[0]);
    }
  }
  PictureLexicon ua;
  ua.Load(folder, 1);
  // The lookup goes without the apostrophe, but the title meant for the player keeps it along with
  // its capital.
  ASSERT_NE(ua.Find(u"мяч"), nullptr);
  EXPECT_EQ(ua.Find(u"мяч")->title, "М'яч");
}

// Every crossword of the bundled bucket is a generated one that keeps every rule and passes every gate of
// a shipped crossword (those that need the play board, the fit of its clues, bucket check adds):
// layout, arrows, answers from the word list, each clued, the gates' words, roots and repeats; and the
// stage list counts exactly the files there are.
TEST(Catalogue, EveryShippedCrosswordKeepsTheRulesAndPassesTheGates) {
  const auto info = nlohmann::json::parse(
      testing::ReadFile(std::string(STRILKA_WORDS_DIR) + "/assets/init/Info_Init.json"));
  // The sum over the languages and their stages, compared at the end with the files really found.
  // A file added without its count fails the test, and so does a count without its file.
  int listed = 0;
  for (const auto& language : info.at("array")) {
    for (const auto& count : language.at("stageInfo"))
      listed += count.get<int>();
  }
  int checked = 0, pictures = 0;
  for (const char* lang : {"UA", "EN", "RU"}) {
    const Language language = *ParseLanguage(lang);
    WordFind find;
    find.folder = STRILKA_WORDS_DIR;
    find.Load(language);
    ClueLexicon clues;
    clues.Load(std::string(STRILKA_WORDS_DIR) + "/content-src/clues/" + lang + ".tsv");
    // The full lists of the project this time, not the short ones of a hand-made test.
    const GateLists lists = LoadGateLists(language, STRILKA_WORDS_DIR);
    PictureLexicon drawings;
    // The number of the language serves as the column of the picture list, so the order of the
    // enum and of the columns must stay the same.
    drawings.Load(std::string(STRILKA_WORDS_DIR) + "/content-src/pictures", static_cast<int>(language));
    // Begins anew with each language, so repeats are judged among the crosswords of one language.
    // The context keeps pointers to these locals, which live as long as the loop's turn.
    CatalogueTally others;
    GateContext gates;
    gates.lists = &lists;
    gates.pictures = &drawings;
    gates.others = &others;
    const std::string folder = std::string(STRILKA_WORDS_DIR) + "/content/Crosswords/" + lang;
    std::vector<std::filesystem::path> paths;
    // A directory iterator promises no order, so the paths are collected first and sorted
    // afterwards.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) paths.push_back(entry.path());
    }
    // In the order catalogue build makes them: by stage, then by number.
    auto order = [](const std::filesystem::path& p) {
      // A name that cannot be read as a crossword's id gets -1 for both parts and sorts to the
      // front. It is still checked like the rest, and does not drop out unnoticed.
      const auto id = CrossIdFromFileName(p.stem().string());
      return std::pair{id ? static_cast<int>(id->Stage) : -1, id ? id->Id : -1};
    };
    std::sort(paths.begin(), paths.end(), [&](const auto& a, const auto& b) { return order(a) < order(b); });
    for (const std::filesystem::path& path : paths) {
      const Cross cross = Converter::CrossFromBytes(files::ReadBytes(path));
      const Crossword crossword = CrosswordOf(cross);
      // Checked before it is added to the tally. The other way round, each crossword would find
      // its own answers and clues already used.
      EXPECT_EQ(CheckCrossword(crossword, find, clues, nullptr, &gates), "") << path;
      // Added even when the check has failed, so the later crosswords are compared with everything
      // that comes before them.
      others.Add(crossword);
      EXPECT_EQ(crossword.name, path.stem().string());
      // The names of the pictures carried inside this file. The loop below needs each picture clue
      // to find its drawing there, since a clue holds only the name of the image.
      std::set<std::string> packed;
      for (const Picture& p : Converter::ByteAssetsToSprites(cross.data))
        packed.insert(p.name);
      for (const Word& w : crossword.words) {
        if (w.question.type != Question::Type::Image) continue;
        EXPECT_TRUE(packed.count(TextHelper::GetImageNameFromContent(w.question.content))) << path;
        EXPECT_EQ(TextHelper::GetImageInfoFromContent(w.question.content).size(), 5u) << "title and credits";
        ++pictures;
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, listed) << "the stage list counts the files";
  EXPECT_GE(checked, 120);
  // Without this a catalogue with no pictures would pass, because the checks inside the loop would
  // never run.
  EXPECT_GT(pictures, 0) << "the team's drawings are in the catalogue";
}

}  // namespace
}  // namespace strilka::Generator
