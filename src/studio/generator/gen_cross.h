#pragma once

// The workbench's board as crossword records and files: each slot with its letters and clue, the
// pictures of its picture clues, and the crossword file opened onto the board or saved from it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/crossword.h"
#include "platform/formats/picture.h"

namespace strilka::Generator {

class GenManager;
struct GenWord;

using Report = std::function<void(const std::string&)>;

// The slot's letters in reading order, upper-cased; an open cell is kept as it is and reported.
std::vector<Letter> GetCrossLetters(const GenManager& manager, const GenWord& word, const Report& error);
// The clue at the clue area's upper-left cell, its size the area's.
Question GetCrossQuestion(const GenWord& word, const Report& error);
// The clue of a crossword word into the slot's QuestionInfo, its picture taken from `pictures`.
void SetCrossQuestions(GenWord& word, const Question& q, const std::vector<Picture>& pictures,
                       const Report& error);
// False when a slot has fewer than two cells or no clue area.
bool TryGetCrossWord(const GenManager& manager, const GenWord& word, Word& out, const Report& error);
// The picture of a picture clue, when there is one.
const Picture* TryGetTexture(const GenWord& word, const Report& error);

// Every slot as a crossword word, with the pictures of the picture clues; none when a slot cannot be one.
bool GetCrossWords(const GenManager& manager, std::vector<Word>& words, std::vector<Picture>& pictures,
                   const Report& error);
// Replaces the board's slots by the crossword's words, letters and clues; words that are no slot of
// this board (fewer than two letters, off the board) are left out and reported.
void SetCrossWords(GenManager& manager, const std::vector<Word>& words, const std::vector<Picture>& pictures,
                   const Report& error);

// The crossword files: a plain name is a file of the local crossword folder, a path with a `/` any file.
class CrossLook {
 public:
  std::string LoadPath, SavePath, CrossName;
  Crossword currentCross;
  Report onError, onInfo;

  explicit CrossLook(GenManager& manager) : manager_(manager) {}
  bool Load();
  // Written whole or not at all, beside its target and renamed into place.
  bool Save();
  // The board printed beside the file Save writes, as the same name with ".pdf": the page and the
  // solution page. `fonts`: the folder of the game's fonts.
  bool Print(const std::string& fonts);

 private:
  // The board as the crossword Save and Print write, with the path they write it to.
  std::optional<Crossword> Build(std::vector<Picture>& pictures, std::string& path) const;
  void Error(const std::string& message) const;
  GenManager& manager_;
};

}  // namespace strilka::Generator
