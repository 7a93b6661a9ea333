#pragma once

// Drags on the workbench's board as the author's pointer makes them.

#include "studio/generator/gen_board.h"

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

}  // namespace strilka::Generator::testing
