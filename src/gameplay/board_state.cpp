/*
 * Builds the crossword grid as plain data and fits it to an area. Reset lays down a cell for every
 * position of the largest grid and stores the geometry, SetWords then marks letter cells and
 * covered cells and creates the clues, and ApplyLetters fills in what the player has earned.
 * Resize replaces only the geometry and the arrows. Clues point into the word list given to
 * SetWords, so that list must outlive them unmoved.
 */
#include "gameplay/board_state.h"

#include <algorithm>
#include <cmath>

namespace strilka {

const char* CellStateName(CellState s) {
  switch (s) {
    case CellState::Empty:
      return "Empty";
    case CellState::Letter:
      return "Letter";
    case CellState::Question:
      return "Question";
    case CellState::QuestionText:
      return "QuestionText";
    case CellState::QuestionImage:
      return "QuestionImage";
    case CellState::Hide:
      return "Hide";
    case CellState::Disable:
      return "Disable";
  }
  // Reached only by a value outside the enum, such as one cast from an integer.
  return "Empty";
}

bool BoardLetters::CheckSolved(const std::vector<Letter>& word) const {
  for (const Letter& l : word) {
    if (!LetterAt(l.position)) return false;
  }
  // An empty word has no missing letter to find, so it needs this test to count as unsolved.
  return !word.empty();
}

// A side of zero or less counts as one, which keeps the divisions defined. The cell never drops
// below 1, even when the area is too small.
BoardGeometry BoardGeometry::Fit(Vec2i size, Vec2 area, float spacing, float maxCell) {
  const float s = spacing;
  const float X = static_cast<float>(std::max(1, size.x)), Y = static_cast<float>(std::max(1, size.y));
  float c = std::min({maxCell, (area.x - (s * X - 1)) / X, (area.y - (s * Y - 1)) / Y});
  return {std::max(1.0f, std::trunc(c)), s};
}

Vec2 BoardGeometry::GridSize(Vec2i size) const {
  const float X = static_cast<float>(std::max(1, size.x)), Y = static_cast<float>(std::max(1, size.y));
  return {X * cell + spacing * (X - 1), Y * cell + spacing * (Y - 1) + 1};
}

Vec2 BoardGeometry::Origin(Vec2i p) const {
  return {static_cast<float>(p.x) * (cell + spacing), static_cast<float>(p.y) * (cell + spacing)};
}

// n cells enclose n - 1 gaps: with cell 60 and spacing 2, two cells span 62 * 2 - 2 = 122.
Vec2 BoardGeometry::AreaSize(Vec2i n) const {
  return {(cell + spacing) * static_cast<float>(n.x) - spacing,
          (cell + spacing) * static_cast<float>(n.y) - spacing};
}

void BoardState::Reset(Vec2i boardSize, BoardGeometry g) {
  size = boardSize;
  geometry = g;
  clues.clear();
  cells.clear();
  for (int x = 0; x < kColumns; ++x) {
    for (int y = 0; y < kRows; ++y) {
      BoardCell& c = cells[{x, y}];
      // On a 10 by 10 board (9, 9) becomes Empty and (10, 0) Disable.
      c.state = x < size.x && y < size.y ? CellState::Empty : CellState::Disable;
    }
  }
}

// Needs a Reset first: clue indices are appended to the cells' lists, and the arrows use the
// stored geometry. A cell where two words cross lists both indices.
void BoardState::SetWords(const std::vector<Word>& words, int arrowPictures) {
  clues.clear();
  for (const Word& word : words) {
    if (static_cast<int>(clues.size()) >= kQuestions) break;  // beyond the board's capacity
    const int index = static_cast<int>(clues.size());
    for (const Letter& l : word.letters) {
      auto it = cells.find(l.position);
      if (it == cells.end()) continue;  // outside the largest grid
      it->second.state = CellState::Letter;
      it->second.letter = u' ';
      it->second.solved = false;
      it->second.clues.push_back(index);
    }
    const Question& q = word.question;
    // Runs after the word's own letters, so a cell named by both ends as Hide, which ApplyLetters
    // skips.
    for (int x = q.position.x; x < q.position.x + q.size.x; ++x) {
      for (int y = q.position.y; y < q.position.y + q.size.y; ++y) {
        if (auto it = cells.find({x, y}); it != cells.end()) it->second.state = CellState::Hide;
      }
    }
    BoardClue clue;
    clue.word = &word;
    clue.state = q.type == Question::Type::Image ? CellState::QuestionImage : CellState::QuestionText;
    clue.arrow = PlaceArrow(q, word.letters, geometry.cell, geometry.spacing, arrowPictures);
    clues.push_back(clue);
  }
}

void BoardState::Resize(BoardGeometry g, int arrowPictures) {
  geometry = g;
  for (BoardClue& clue : clues)
    clue.arrow = PlaceArrow(clue.word->question, clue.word->letters, g.cell, g.spacing, arrowPictures);
}

// Only adds letters: a cell filled by an earlier call keeps its letter, while each clue's solved
// flag is worked out anew.
void BoardState::ApplyLetters(const BoardLetters& letters) {
  const bool all = letters.CrosswordSolved();
  for (BoardClue& clue : clues) {
    for (const Letter& l : clue.word->letters) {
      auto it = cells.find(l.position);
      if (it == cells.end() || it->second.state != CellState::Letter) continue;
      std::optional<char16_t> earned =
          all ? std::optional<char16_t>(l.Value()) : letters.LetterAt(l.position);
      if (earned) {
        it->second.letter = *earned;
        it->second.solved = true;
      }
    }
    clue.solved = all || letters.CheckSolved(clue.word->letters);
  }
}

// The pointer leads into the map and is good until the next Reset clears it.
const BoardCell* BoardState::At(Vec2i p) const {
  auto it = cells.find(p);
  return it == cells.end() ? nullptr : &it->second;
}

}  // namespace strilka
