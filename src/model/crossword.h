#pragma once

// The crossword records: languages, stages, clues, letters, words and the board size per stage.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/cross_id.h"
#include "platform/base/types.h"

namespace strilka {

struct Letter {
  Vec2i position;
  char16_t value = 0;  // as stored; may be lower case

  Letter() = default;
  Letter(Vec2i position_, char16_t value_) : position(position_), value(value_) {}
  // The upper-case form, used for every comparison and display.
  char16_t Value() const;
  friend bool operator==(const Letter&, const Letter&) = default;
};

struct Question {
  enum class Type : int32_t { None = 0, Text = 1, Image = 2, Last = 3 };

  Vec2i position;
  Vec2i size;
  Type type = Type::None;
  std::string content;  // UTF-8

  Question() = default;
  Question(Vec2i position_, Vec2i size_, Type type_, std::string content_)
      : position(position_), size(size_), type(type_), content(std::move(content_)) {}
  friend bool operator==(const Question&, const Question&) = default;
};

struct Word {
  strilka::Question question;
  std::vector<Letter> letters;  // in reading order

  Word() = default;
  Word(strilka::Question question_, std::vector<Letter> letters_)
      : question(std::move(question_)), letters(std::move(letters_)) {}
  // The answer in upper case.
  std::u16string Value() const;
  friend bool operator==(const Word&, const Word&) = default;
};

struct Crossword {
  std::string name;
  Vec2i size;
  std::vector<Word> words;

  // Grid size of each stage, indexed by Stage.
  static constexpr std::array<Vec2i, kStageCount> sizes = {Vec2i{9, 12}, Vec2i{10, 13}, Vec2i{11, 14},
                                                           Vec2i{12, 16}};

  Crossword() = default;
  Crossword(std::string name_, Vec2i size_, std::vector<Word> words_)
      : name(std::move(name_)), size(size_), words(std::move(words_)) {}

  // The stage whose size equals this grid; Easy when none does.
  Stage difficulty() const;

  // From the maker's word list: each maker word gives its question and the letters of its cells in order.
  template <class MakerWords>
  static Crossword Create(std::string name, Vec2i size, const MakerWords& wordsList) {
    std::vector<Word> words;
    words.reserve(wordsList.size());
    for (const auto& w : wordsList)
      words.emplace_back(w.GetQuestion(), w.GetLetters());
    return Crossword(std::move(name), size, std::move(words));
  }

  friend bool operator==(const Crossword&, const Crossword&) = default;
};

}  // namespace strilka
