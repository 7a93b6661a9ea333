/*
 * Converts a crossword's identity between three forms: a packed decimal integer, the language,
 * stage and number, and a file name such as EN_Hard_12. Both directions of the name conversion go
 * through the same two tables, so printing and parsing stay in step.
 */
#include "model/cross_id.h"

#include <array>

namespace strilka {
namespace {
// Indexed by the enumerator's numeric value, so the order of entries here and in the stage table
// must match the enums.
constexpr std::array<std::string_view, 4> kLanguageNames = {"NONE", "UA", "EN", "RU"};
constexpr std::array<std::string_view, 4> kStageNames = {"Easy", "Normal", "Hard", "Extra"};
}  // namespace

std::string_view LanguageName(Language language) {
  auto i = static_cast<size_t>(language);
  return i < kLanguageNames.size() ? kLanguageNames[i] : std::string_view("NONE");
}

std::string_view StageName(Stage stage) {
  auto i = static_cast<size_t>(stage);
  return i < kStageNames.size() ? kStageNames[i] : std::string_view("Easy");
}

std::optional<Language> ParseLanguage(std::string_view name) {
  for (size_t i = 0; i < kLanguageNames.size(); ++i) {
    if (kLanguageNames[i] == name) return static_cast<Language>(i);
  }
  return std::nullopt;
}

std::optional<Stage> ParseStage(std::string_view name) {
  for (size_t i = 0; i < kStageNames.size(); ++i) {
    if (kStageNames[i] == name) return static_cast<Stage>(i);
  }
  return std::nullopt;
}

// Decimal digits are split by position: 2031234 gives language 2 (EN), stage 3 (Extra) and number
// 1234.
CrossId::CrossId(int32_t hash)
    : Language(static_cast<strilka::Language>(hash / 1000000)),
      Stage(static_cast<strilka::Stage>((hash % 1000000) / 10000)),
      Id((hash % 1000000) % 10000) {}

std::string CrossId::FileName() const {
  // Out-of-range enumeration values are printed as numbers, the way the runtime prints them.
  auto lang = static_cast<size_t>(Language);
  auto stage = static_cast<size_t>(Stage);
  std::string l = lang < kLanguageNames.size() ? std::string(kLanguageNames[lang]) : std::to_string(lang);
  std::string s = stage < kStageNames.size() ? std::string(kStageNames[stage]) : std::to_string(stage);
  return l + "_" + s + "_" + std::to_string(Id);
}

std::optional<CrossId> CrossIdFromFileName(std::string_view name) {
  const size_t first = name.find('_');
  const size_t last = name.rfind('_');
  // At least two separate underscores are needed; any extra one lands in the stage part, which
  // then matches no name.
  if (first == std::string_view::npos || first == last) return std::nullopt;
  const std::optional<Language> language = ParseLanguage(name.substr(0, first));
  const std::optional<Stage> stage = ParseStage(name.substr(first + 1, last - first - 1));
  const std::string_view digits = name.substr(last + 1);
  // Four digits cap the number at 9999, the most the packed form has room for; leading zeros are
  // accepted, so 0012 reads as 12.
  if (!language || *language == Language::NONE || !stage || digits.empty() || digits.size() > 4)
    return std::nullopt;
  int32_t id = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return CrossId(*language, *stage, id);
}

}  // namespace strilka
