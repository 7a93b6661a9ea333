#include "model/cross_id.h"

#include <array>

namespace strilka {
namespace {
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

}  // namespace strilka
