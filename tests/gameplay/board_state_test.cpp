// The board as data, with nothing of the engine linked in: layout of words and clues, earned letters.

#include "gameplay/board_state.h"

#include <gtest/gtest.h>

#include <map>

#include "gameplay/clue_text.h"
#include "gameplay/hyphenation.h"

namespace strilka {
namespace {

Word MakeWord(Vec2i clue, Vec2i clueSize, Vec2i first, Vec2i step, int length,
              Question::Type type = Question::Type::Text) {
  std::vector<Letter> letters;
  for (int i = 0; i < length; ++i)
    letters.emplace_back(Vec2i{first.x + step.x * i, first.y + step.y * i}, u'к');
  return Word(Question(clue, clueSize, type, "clue"), std::move(letters));
}

// Letters earned at some positions; or the whole crossword solved.
class Earned : public BoardLetters {
 public:
  std::map<Vec2i, char16_t> letters;
  bool all = false;
  bool CrosswordSolved() const override { return all; }
  std::optional<char16_t> LetterAt(Vec2i p) const override {
    auto it = letters.find(p);
    return it == letters.end() ? std::nullopt : std::optional<char16_t>(it->second);
  }
};

TEST(BoardState, GeometryFitsTheArea) {
  BoardGeometry g = BoardGeometry::Fit({9, 12}, {1000, 1400}, 4, 120);
  EXPECT_EQ(g.cell, 107);
  EXPECT_EQ(g.GridSize({9, 12}), (Vec2{995, 1329}));
  EXPECT_EQ(g.Origin({3, 5}), (Vec2{333, 555}));
  EXPECT_EQ(g.AreaSize({2, 1}), (Vec2{218, 107}));
  EXPECT_EQ(BoardGeometry::Fit({9, 12}, {4000, 4000}, 4, 120).cell, 120);  // capped
  EXPECT_EQ(BoardGeometry::Fit({9, 12}, {10, 10}, 4, 120).cell, 1);        // never below one unit
}

TEST(BoardState, WordsCluesCrossingsAndCapacity) {
  BoardState s;
  s.Reset({9, 12}, BoardGeometry{100, 4});
  // Two words cross at (2,1); a 2 × 1 picture clue hides two cells.
  std::vector<Word> words{MakeWord({0, 1}, {1, 1}, {1, 1}, {1, 0}, 3),
                          MakeWord({2, 0}, {1, 1}, {2, 1}, {0, 1}, 3),
                          MakeWord({5, 5}, {2, 1}, {7, 5}, {0, 1}, 2, Question::Type::Image)};
  s.SetWords(words, 24);
  EXPECT_EQ(s.At({2, 1})->state, CellState::Letter);
  EXPECT_EQ(s.At({2, 1})->clues, (std::vector<int>{0, 1}));
  for (Vec2i hidden : {Vec2i{0, 1}, Vec2i{2, 0}, Vec2i{5, 5}, Vec2i{6, 5}})
    EXPECT_EQ(s.At(hidden)->state, CellState::Hide) << hidden.x << "," << hidden.y;
  EXPECT_EQ(s.At({4, 4})->state, CellState::Empty);
  EXPECT_EQ(s.At({9, 0})->state, CellState::Disable);  // beyond this crossword's size
  ASSERT_EQ(s.clues.size(), 3u);
  EXPECT_EQ(s.clues[2].state, CellState::QuestionImage);
  ASSERT_TRUE(s.clues[0].arrow.has_value());
  EXPECT_EQ(s.clues[0].arrow->side, (Vec2i{1, 0}));  // into the first letter, to its right

  std::vector<Word> many;
  for (int i = 0; i < 31; ++i)
    many.push_back(MakeWord({0, 0}, {1, 1}, {1, 0}, {1, 0}, 2));
  s.SetWords(many, 24);
  EXPECT_EQ(s.clues.size(), size_t{BoardState::kQuestions});
}

TEST(BoardState, EarnedLettersAndSolvedClues) {
  BoardState s;
  s.Reset({9, 12}, BoardGeometry{100, 4});
  std::vector<Word> words{MakeWord({0, 1}, {1, 1}, {1, 1}, {1, 0}, 3),
                          MakeWord({2, 0}, {1, 1}, {2, 1}, {0, 1}, 3)};
  s.SetWords(words, 24);
  Earned earned;
  earned.letters = {{{1, 1}, u'К'}, {{2, 1}, u'І'}, {{3, 1}, u'Т'}};
  s.ApplyLetters(earned);
  EXPECT_TRUE(s.clues[0].solved);
  EXPECT_FALSE(s.clues[1].solved);  // only its first letter, shared with the other word
  EXPECT_EQ(s.At({2, 1})->letter, u'І');
  EXPECT_TRUE(s.At({2, 1})->solved);
  EXPECT_FALSE(s.At({2, 2})->solved);
  earned.all = true;  // solved: every answer's own letters show
  s.ApplyLetters(earned);
  EXPECT_TRUE(s.clues[1].solved);
  EXPECT_EQ(s.At({2, 3})->letter, u'К');  // as the answer shows it: upper case
}

TEST(ClueText, TooLongWordsBreakAtTheirLanguagesHyphenationPoints) {
  Hyphenator hyphenator;
  // Every code point 10 units wide, a line 60 wide: six letters, or five and a hyphen.
  auto measure = [](const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
      n += (c & 0xC0) != 0x80;
    return static_cast<float>(n) * 10;
  };
  struct Case {
    Language language;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {Language::UA, "Ліс", "Ліс"},                   // short: as it is
      {Language::UA, "Через річку", "Через\nрічку"},  // words that fit their own lines
      {Language::UA, "Перепелиця", "Пере-\nпелиця"},  // one long word, by the Ukrainian patterns
      {Language::UA, "Кро-\nсворд", "Кро-\nсворд"},   // broken at its mark already
      {Language::RU, "Кроссворды", "Кросс-\nворды"},  // the Russian patterns (KOI8-R)
      {Language::EN, "Extraordinary", "Extra-\nordi-\nnary"},
      {Language::EN, "Go extraordinary", "Go ex-\ntraor-\ndinary"},  // the rest of a line is used first
      {Language::UA, "Кросворди", "Кросворди"},  // no point in the patterns: left whole (and reported)
  };
  for (const Case& c : cases) {
    auto points = [&](std::string_view w) { return hyphenator.BreakPoints(c.language, w); };
    EXPECT_EQ(BreakToWidth(c.text, 60, measure, points), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace strilka
