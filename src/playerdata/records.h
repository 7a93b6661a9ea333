#pragma once

// The stored records of crossword scores and of the letters earned in a crossword.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/crossword.h"

namespace strilka {

struct DataCrosswordScore {
  int32_t Id = 0;
  uint8_t ScoreMax = 0;
  uint8_t Score = 0;
  static constexpr const char* Empty = "--/--";

  DataCrosswordScore() = default;
  explicit DataCrosswordScore(int32_t id) : Id(id) {}
  DataCrosswordScore(int32_t id, uint8_t scoreMax, uint8_t score)
      : Id(id), ScoreMax(scoreMax), Score(score) {}
  std::string Text() const { return std::to_string(Score) + "/" + std::to_string(ScoreMax); }
  void SetMax() { Score = ScoreMax; }
  friend bool operator==(const DataCrosswordScore&, const DataCrosswordScore&) = default;
};

struct DataCrosswordLetter {
  uint8_t PosX = 0;
  uint8_t PosY = 0;
  char16_t Value = 0;

  DataCrosswordLetter() = default;
  DataCrosswordLetter(uint8_t x, uint8_t y, char16_t v) : PosX(x), PosY(y), Value(v) {}
  explicit DataCrosswordLetter(const Letter& l)
      : PosX(static_cast<uint8_t>(l.position.x)), PosY(static_cast<uint8_t>(l.position.y)), Value(l.value) {}
  Vec2i Position() const { return {PosX, PosY}; }
  bool EqualPos(Vec2i p) const { return p.x == PosX && p.y == PosY; }
  friend bool operator==(const DataCrosswordLetter&, const DataCrosswordLetter&) = default;
};

// The letter list is shared between copies of the record, as the live progress and the stored record
// are one list.
struct DataCrosswordProgress {
  int32_t Id = 0;
  std::shared_ptr<std::vector<DataCrosswordLetter>> Letters;

  DataCrosswordProgress() = default;
  explicit DataCrosswordProgress(int32_t id)
      : Id(id), Letters(std::make_shared<std::vector<DataCrosswordLetter>>()) {}
  friend bool operator==(const DataCrosswordProgress& a, const DataCrosswordProgress& b) {
    if (a.Id != b.Id) return false;
    if (!a.Letters || !b.Letters) return !a.Letters == !b.Letters;
    return *a.Letters == *b.Letters;
  }
};

}  // namespace strilka
