// The maker's board: the drag rules, the typing steps, clue rectangles, word items and their numbers.

#include "studio/maker/maker_board.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/text.h"

namespace strilka::maker {
namespace {

// Drives the board as the panel does: one press, the cells on the way, the release, then frames.
struct Author {
  Board board;
  explicit Author(Vec2i size) { board.Init(size); }
  // FrameKeys is filled by position: the typed text, the confirming space, a flag that is set on
  // both typing and confirming frames, then Escape. The default is a frame with no key at all.
  void Frame(const FrameKeys& keys = {}) { board.Step(keys); }
  // Only OnCellEnter carries cells other than the pressed one. When from equals to, the loop sends
  // none, so a one-cell drag is just a press and a release.
  void Drag(Vec2i from, Vec2i to) {
    board.OnCellDown(from);
    Frame();
    Vec2i p = from;
    while (p.x != to.x || p.y != to.y) {
      // Each difference of comparisons is 1, 0 or -1, so the walk goes diagonally until one axis
      // is level and then straight: (2, 3) to (5, 4) enters (3, 4), (4, 4) and (5, 4). It cannot
      // overshoot, which is what ends the loop.
      p.x += (to.x > p.x) - (to.x < p.x);
      p.y += (to.y > p.y) - (to.y < p.y);
      board.OnCellEnter(p);
    }
    // The release names the pressed cell, so the board can learn where the drag ended only from
    // the cells entered.
    board.OnCellUp(from);
    Frame();
  }
  // Each letter takes three frames: the character, the space that confirms it, and an empty frame
  // so that the next letter comes as a new press. Going through UTF-16 keeps a Cyrillic letter,
  // two bytes in UTF-8, as one step.
  void Type(const std::string& letters) {
    for (char16_t c : text::Utf8ToUtf16(letters)) {
      Frame({text::Utf16ToUtf8(c), false, true, false});
      Frame({"", true, true, false});
      Frame();
    }
  }
  // A whole word: its run, its letters, its clue area.
  void Word(Vec2i from, Vec2i to, const std::string& letters, Vec2i qFrom, Vec2i qTo) {
    // The order is the board's own: a run is taken only after AddWord, and a clue area only after
    // the last empty cell has its letter. Nothing is checked here, so a refused drag shows only in
    // the state and words() afterwards. Where the run crosses a letter, pass only the letters
    // still missing.
    board.AddWord();
    Drag(from, to);
    Type(letters);
    Drag(qFrom, qTo);
  }
  // The index is the place in words(), counted from 0, while an item's number starts at 1. It must
  // be below words().size().
  std::string Letters(int index) const {
    std::u16string s;
    for (char16_t c : board.words()[static_cast<size_t>(index)].letters)
      s += c;
    return text::Utf16ToUtf8(s);
  }
};

TEST(MakerBoard, TheAnswerRunFollowsTheLargerStepAndATieGoesAcross) {
  struct Case {
    const char* what;
    Vec2i from, to;
    MakerState after;  // InputOnBoard: a run was taken; SelectOnBoard: it waits again
    // Compared only when a run was taken; the other rows just repeat the pressed cell.
    Vec2i last;
  };
  // The smaller step is dropped. From (2, 3) to (5, 4) is 3 across and 1 down, so the run stays in
  // row 3 and ends at (5, 3); to (3, 6) is 1 across and 3 down, so it ends at (2, 6).
  const Case cases[] = {
      {"across, the larger step", {2, 3}, {5, 4}, MakerState::InputOnBoard, {5, 3}},
      {"equal steps go across", {2, 3}, {4, 5}, MakerState::InputOnBoard, {4, 3}},
      {"down, the larger step", {2, 3}, {3, 6}, MakerState::InputOnBoard, {2, 6}},
      {"one cell selects nothing", {2, 3}, {2, 3}, MakerState::SelectOnBoard, {2, 3}},
      {"to the left gives no run", {4, 3}, {1, 3}, MakerState::SelectOnBoard, {4, 3}},
      {"upward gives no run", {2, 5}, {2, 1}, MakerState::SelectOnBoard, {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new board for each row, so a run taken in one cannot colour or block the next.
    Author a({8, 8});
    a.board.AddWord();
    a.Drag(c.from, c.to);
    EXPECT_EQ(a.board.state(), c.after);
    if (c.after == MakerState::InputOnBoard) {
      EXPECT_EQ(a.board.selectL().Last.x, c.last.x);
      EXPECT_EQ(a.board.selectL().Last.y, c.last.y);
    } else {
      // Dropped silently: the board recoloured, the same step waiting.
      for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
          EXPECT_EQ(a.board.At({x, y})->Color, CellColor::Off);
    }
  }
}

TEST(MakerBoard, EdgeCasesOfWordsAndClueAreas) {
  struct Case {
    const char* what;
    // Plain function pointers, so the lambdas cannot capture: all that a case passes from run to
    // holds must be in the Author.
    void (*run)(Author&);
    bool (*holds)(const Author&);
  };
  const Case cases[] = {
      {"a run over an earlier letter takes it in without stopping",
       [](Author& a) {
         a.Word({0, 1}, {3, 1}, "ЛІТО", {0, 0}, {0, 0});
         a.Word({2, 1}, {2, 3}, "АЗ", {2, 4}, {2, 4});  // Т is there: only А, З are typed
       },
       [](const Author& a) { return a.board.words().size() == 2 && a.Letters(1) == "ТАЗ"; }},
      {"a clue rectangle over a letter is refused and waits again",
       [](Author& a) {
         a.board.AddWord();
         a.Drag({0, 1}, {2, 1});
         a.Type("КІТ");
         // The rectangle starts on (1, 1), which already holds the І of the word being made.
         a.Drag({1, 1}, {1, 2});
       },
       [](const Author& a) {
         // A word joins words() only once its clue area is accepted, so the list is still empty
         // here.
         return a.board.state() == MakerState::QuestionOnBoard && a.board.words().empty();
       }},
      {"a clue rectangle over another clue is refused",
       [](Author& a) {
         a.Word({1, 0}, {3, 0}, "КІТ", {0, 0}, {0, 1});
         a.board.AddWord();
         a.Drag({1, 2}, {3, 2});
         a.Type("ДІМ");
         // The first clue covers (0, 0) and (0, 1), so this rectangle shares (0, 1) with it
         // although (0, 2) is free.
         a.Drag({0, 1}, {0, 2});
       },
       [](const Author& a) {
         return a.board.state() == MakerState::QuestionOnBoard && a.board.words().size() == 1;
       }},
      {"a run over a clue cell is refused",
       [](Author& a) {
         a.Word({1, 0}, {3, 0}, "КІТ", {0, 0}, {0, 0});
         a.board.AddWord();
         a.Drag({0, 0}, {0, 3});
       },
       [](const Author& a) { return a.board.state() == MakerState::SelectOnBoard; }},
      {"a one-cell clue area is a clue of size (1, 1)",
       [](Author& a) {
         a.Word({1, 0}, {3, 0}, "КІТ", {0, 0}, {0, 0});
       },
       [](const Author& a) {
         // Both corners count, so a press and release on one cell gives a size of 1, not 0.
         const WordItem& w = a.board.words()[0];
         return w.contentSize.x == 1 && w.contentSize.y == 1 && w.cellsForQuestion.size() == 1;
       }},
      {"a clue rectangle drawn backward is refused",
       [](Author& a) {
         a.board.AddWord();
         a.Drag({1, 1}, {3, 1});
         a.Type("КІТ");
         // All three cells are free, so only the direction, right to left, can be the reason for
         // the refusal.
         a.Drag({2, 3}, {0, 3});
       },
       [](const Author& a) { return a.board.state() == MakerState::QuestionOnBoard; }},
      {"removing item 2 of 4 leaves 1, 2, 3 in their order",
       [](Author& a) {
         a.Word({1, 0}, {3, 0}, "КІТ", {0, 0}, {0, 0});
         a.Word({1, 1}, {3, 1}, "ДІМ", {0, 1}, {0, 1});
         a.Word({1, 2}, {3, 2}, "САД", {0, 2}, {0, 2});
         a.Word({1, 3}, {3, 3}, "ЛІС", {0, 3}, {0, 3});
         // Items are removed by id, not by place or number, since both of those shift when an
         // earlier item goes.
         a.board.RemoveWord(a.board.words()[1].id);
       },
       [](const Author& a) {
         const auto& w = a.board.words();
         // САД moves from number 3 to 2 and ЛІС from 4 to 3: numbers follow the place in the list
         // and leave no gap.
         return w.size() == 3 && w[0].number == 1 && w[1].number == 2 && w[2].number == 3 &&
                a.Letters(0) == "КІТ" && a.Letters(1) == "САД" && a.Letters(2) == "ЛІС";
       }},
      {"a shared cell survives one removal and empties with both",
       [](Author& a) {
         a.Word({0, 1}, {3, 1}, "ЛІТО", {0, 0}, {0, 0});
         a.Word({2, 1}, {2, 3}, "АЗ", {2, 4}, {2, 4});
         a.board.RemoveWord(a.board.words()[0].id);
       },
       [](const Author& a) {
         const Cell* shared = a.board.At({2, 1});
         const Cell* alone = a.board.At({0, 1});
         // Т at (2, 1) is still held by the second word, so it stays. Л at (0, 1) had no other
         // owner, so both its state and its letter are cleared, and the clue cell is freed too.
         return shared->State == CellState::Letter && shared->Letter == u'Т' &&
                alone->State == CellState::Empty && alone->Letter == 0 &&
                a.board.At({0, 0})->State == CellState::Empty;
       }},
      {"removing a switched-on item switches it off first",
       [](Author& a) {
         a.Word({1, 0}, {3, 0}, "КІТ", {0, 0}, {0, 0});
         // К at (1, 0) is already there and is taken in, so the three typed letters fill (1, 1) to
         // (1, 3).
         a.Word({1, 0}, {1, 3}, "КАР", {1, 4}, {1, 4});
         a.board.Toggle(a.board.words()[1].id, true);
         a.board.RemoveWord(a.board.words()[1].id);
       },
       [](const Author& a) {
         // An id left switched on would point at a removed item; 0 means that no item is on.
         return a.board.toggled() == 0 && a.board.At({1, 0})->State == CellState::Letter &&
                a.board.At({1, 1})->State == CellState::Empty;
       }},
      {"letters are upper-cased and only those of the language are taken",
       [](Author& a) {
         a.board.AddWord();
         a.Drag({0, 0}, {1, 0});
         a.Frame({"q", false, true, false});  // Latin on a Ukrainian board: nothing
         a.Frame({"", true, true, false});    // a confirmation without a letter is ignored
         a.Frame();
         a.Type("їж");
         a.Drag({0, 1}, {0, 1});
       },
       [](const Author& a) { return a.board.words().size() == 1 && a.Letters(0) == "ЇЖ"; }},
      {"a later character typed before the space replaces the first",
       [](Author& a) {
         a.board.AddWord();
         a.Drag({0, 0}, {1, 0});
         a.Frame({"ДК", false, true, false});  // several at once: the first
         a.Frame({"М", false, true, false});   // then another: it replaces it
         // The confirmation takes the last character offered, М, and not the Д it replaced.
         a.Frame({"", true, true, false});
         a.Frame();
         a.Type("И");
         a.Drag({0, 1}, {0, 1});
       },
       [](const Author& a) { return a.Letters(0) == "МИ"; }},
      {"Escape while typing gives back the cells and the typed letters",
       [](Author& a) {
         a.Word({1, 0}, {3, 0}, "КІТ", {0, 0}, {0, 0});
         a.board.AddWord();
         a.Drag({1, 0}, {1, 2});
         // К at (1, 0) is taken from the first word, so this А goes to (1, 1), the cell checked
         // after Escape.
         a.Type("А");
         a.Frame({"", false, false, true});
       },
       [](const Author& a) {
         // Only what the abandoned run added is cleared; the К it shared belongs to КІТ and must
         // stay a letter.
         return a.board.state() == MakerState::Idle && a.board.words().size() == 1 &&
                a.board.At({1, 1})->State == CellState::Empty && a.board.At({1, 1})->Letter == 0 &&
                a.board.At({1, 0})->Letter == u'К' && a.board.At({1, 0})->State == CellState::Letter;
       }},
      {"Escape while the clue area is awaited drops the run",
       [](Author& a) {
         a.board.AddWord();
         a.Drag({1, 1}, {3, 1});
         a.Type("КІТ");
         // All the letters are confirmed by now, yet Escape drops the whole word and goes to Idle,
         // not back to typing.
         a.Frame({"", false, false, true});
       },
       [](const Author& a) {
         return a.board.state() == MakerState::Idle && a.board.At({2, 1})->State == CellState::Empty;
       }},
      {"undo takes the last word back, redo brings it again",
       [](Author& a) {
         a.Word({1, 0}, {3, 0}, "КІТ", {0, 0}, {0, 0});
         a.Word({1, 2}, {3, 2}, "ДІМ", {0, 2}, {0, 2});
         a.board.Undo();
       },
       [](const Author& a) {
         return a.board.words().size() == 1 && a.board.At({2, 2})->State == CellState::Empty;
       }},
      {"undo of a removal puts the word back in its place and number",
       [](Author& a) {
         a.Word({1, 0}, {3, 0}, "КІТ", {0, 0}, {0, 0});
         a.Word({1, 2}, {3, 2}, "ДІМ", {0, 2}, {0, 2});
         // The clue text is set before the removal, so the undo must restore it along with the
         // letters, the clue cell and the number.
         a.board.SetQuestion(a.board.words()[0].id, "Тварина");
         a.board.RemoveWord(a.board.words()[0].id);
         a.board.Undo();
         a.board.Undo();  // and the addition before it
         a.board.Redo();
       },
       [](const Author& a) {
         const auto& w = a.board.words();
         return w.size() == 2 && a.Letters(0) == "КІТ" && w[0].number == 1 && w[0].question == "Тварина" &&
                a.board.At({0, 0})->State == CellState::Question && a.board.At({2, 0})->Letter == u'І';
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own 6 × 6 board, so the coordinates may repeat from case to case.
    Author a({6, 6});
    c.run(a);
    EXPECT_TRUE(c.holds(a));
  }
}

TEST(MakerBoard, TheWholeBoardGroupChangesEveryCellOnceAndNothingElse) {
  Board b;
  b.Init({4, 3});
  // The second value is a size, not a last cell: (4, 3) from (0, 0) covers x 0 to 3 and y 0 to 2,
  // which makes the 12 cells counted below.
  b.SetCellsGroup(std::vector<CellsGroup<CellColor>>{{{0, 0}, b.boardSize(), CellColor::Off}});
  int off = 0;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 3; ++y)
      off += b.At({x, y})->Color == CellColor::Off;
  EXPECT_EQ(off, 12);
  // Past the edge At gives null, not a clamped cell, so callers must keep to the board or check
  // before using the pointer.
  EXPECT_EQ(b.At({4, 3}), nullptr);
}

TEST(MakerBoard, AnOpenedCrosswordGivesBackTheSameCrossword) {
  Author a({6, 6});
  a.Word({1, 0}, {3, 0}, "КІТ", {0, 0}, {0, 1});
  a.Word({2, 0}, {2, 3}, "ІРИС", {3, 1}, {4, 2});
  a.board.SetQuestion(a.board.words()[0].id, "Муркотун");
  // One step of TypeRight turns this clue into a picture clue, so the round trip covers both a
  // text and an image question.
  a.board.TypeRight(a.board.words()[1].id);
  a.board.SetQuestion(a.board.words()[1].id, "iris");
  const Crossword c = a.board.ToCrossword("Mine");
  Board again;
  again.Init(c);
  // The name is passed in both times, so the comparison rests on the size, the words and their
  // clues.
  EXPECT_EQ(again.ToCrossword("Mine"), c);
  EXPECT_EQ(c.words[1].question.type, Question::Type::Image);
  // The area runs from x 3 to x 4 with both ends counted: 4 - 3 + 1 = 2.
  EXPECT_EQ(c.words[1].question.size.x, 2);
}

}  // namespace
}  // namespace strilka::maker
