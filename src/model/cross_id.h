#pragma once

// Crossword identifiers: language, stage and number, with the compact hash and the file name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace strilka {

enum class Language : uint8_t { NONE = 0, UA = 1, EN = 2, RU = 3 };
enum class Stage : uint8_t { Easy = 0, Normal = 1, Hard = 2, Extra = 3 };

constexpr int kStageCount = 4;

std::string_view LanguageName(Language language);
std::string_view StageName(Stage stage);
std::optional<Language> ParseLanguage(std::string_view name);
std::optional<Stage> ParseStage(std::string_view name);

struct CrossId {
  strilka::Language Language = Language::NONE;
  strilka::Stage Stage = Stage::Easy;
  int32_t Id = 0;

  constexpr CrossId() = default;
  constexpr CrossId(strilka::Language language, strilka::Stage stage, int32_t id)
      : Language(language), Stage(stage), Id(id) {}
  // Rebuilds an identifier from its hash.
  explicit CrossId(int32_t hash);

  int LanguageId() const { return static_cast<int>(Language); }
  int StageId() const { return static_cast<int>(Stage); }
  // The compact stored form; reversible while Id < 10000. An id whose hash does not fit 32 bits (or is
  // negative) has none: -1, which no crossword has.
  int32_t Hash() const {
    int64_t h = int64_t{LanguageId()} * 1000000 + int64_t{StageId()} * 10000 + int64_t{Id};
    return h >= 0 && h <= INT32_MAX ? static_cast<int32_t>(h) : -1;
  }
  // "{Language}_{Stage}_{Id}", e.g. UA_Easy_0: the crossword's file name and inner name.
  std::string FileName() const;

  friend bool operator==(const CrossId&, const CrossId&) = default;
};

// The identifier a file name such as "UA_Easy_0" names; none for any other text.
std::optional<CrossId> CrossIdFromFileName(std::string_view name);

}  // namespace strilka

template <>
struct std::hash<strilka::CrossId> {
  size_t operator()(const strilka::CrossId& id) const noexcept { return std::hash<int32_t>()(id.Hash()); }
};
