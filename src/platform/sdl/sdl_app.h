#pragma once

// The SDL window and event pump of the game program, or an offscreen surface when headless.

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/input.h"
#include "platform/formats/picture.h"
#include "platform/sdl/sdl_painter.h"

struct SDL_Window;

namespace strilka {

// The program's window (or its offscreen surface) and the event pump that fills Input.
class SdlApp {
 public:
  // Throws NoDisplay when a window is wanted and no display can be opened.
  SdlApp(bool headless, int width, int height, const std::string& title);
  ~SdlApp();
  SdlApp(const SdlApp&) = delete;
  SdlApp& operator=(const SdlApp&) = delete;

  struct NoDisplay : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  SdlPainter& painter() { return *painter_; }
  // The window's icon (nothing when headless or when the picture has no pixels).
  void SetIcon(const Picture& icon);
  // Moves this frame's events into `input`; false once the window was closed.
  bool PumpEvents(Input& input);

 private:
  SDL_Window* window_ = nullptr;
  std::unique_ptr<SdlPainter> painter_;
};

}  // namespace strilka
