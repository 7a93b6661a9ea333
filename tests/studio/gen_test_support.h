#pragma once

// Drags on the workbench's board as the author's pointer makes them.

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "studio/generator/gen_board.h"
#include "tools/generator/word_find.h"

namespace strilka::Generator::testing {

inline void Drag(GenManager& m, Vec2i from, Vec2i to) {
  m.OnPoint(PointType::Down, from);
  m.OnPoint(PointType::Enter, to);
  m.OnPoint(PointType::Exit, to);
  m.OnPoint(PointType::Up, to);
}

// A slot by drag, then its clue area by a second drag while it is chosen.
inline GenWord* Slot(GenManager& m, Vec2i from, Vec2i to, Vec2i qFrom, Vec2i qTo) {
  Drag(m, from, to);
  GenWord* w = m.Words().back().get();
  m.WordClick(w);
  Drag(m, qFrom, qTo);
  m.ClickBack();
  return w;
}

// Word lists of a folder of their own (`WordFinder/<name>` → its words), loaded for the language.
inline void LoadLists(WordFind& find, const std::filesystem::path& folder, Language language,
                      const std::vector<std::pair<std::string, std::string>>& lists) {
  std::filesystem::create_directories(folder / "WordFinder");
  for (const auto& [name, words] : lists)
    std::ofstream(folder / "WordFinder" / name) << words;
  find.folder = folder.string();
  find.Load(language);
}

}  // namespace strilka::Generator::testing
