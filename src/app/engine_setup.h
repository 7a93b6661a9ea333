#pragma once

// The engine of a window program and what it draws with, built the same way by the game and the studio.

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/file_sprites.h"
#include "platform/sdl/ttf_fonts.h"

namespace strilka::app {

// Members in the order they must outlive one another: the engine holds the fonts, sprites and clock.
struct EngineSetup {
  EngineSetup(const std::string& assets, const std::string& art, bool headless, Painter& painter)
      : fonts(assets + "/fonts/DejaVuSans.ttf", assets + "/fonts/DejaVuSans-Bold.ttf"),
        sprites(std::vector<std::string>{assets + "/sprites", art}),
        // Headless runs step a clock of their own, so scripts and shots do not depend on the machine.
        engine(headless ? static_cast<Clock&>(manual) : static_cast<Clock&>(real), painter, fonts) {
    engine.SetSprites(&sprites);
  }
  TtfFonts fonts;
  FileSprites sprites;
  ManualClock manual;
  SystemClock real;
  Engine engine;
};

}  // namespace strilka::app
