/*
 * Opens SDL either with a resizable window or, when headless, with events alone, then gives a
 * painter the window or an offscreen size to draw on. Each call to PumpEvents drains SDL's queue
 * into Input, with pointer positions turned from window points into renderer pixels. Whether
 * window_ is null is what tells the two modes apart after construction. Teardown runs painter,
 * window, SDL, since each rests on the next.
 */
#include "platform/sdl/sdl_app.h"

#include <SDL.h>

#include <cstdlib>
#include <optional>

namespace strilka {

SdlApp::SdlApp(bool headless, int width, int height, const std::string& title) {
  if (headless) {
    // Video is left out here, which SdlDevice notices through SDL_WasInit and so keeps its
    // clipboard in memory.
    if (SDL_Init(SDL_INIT_EVENTS) != 0)
      throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
    painter_ = std::make_unique<SdlPainter>(width, height);
    return;
  }
#ifdef __linux__
  // Without a display server there is nothing to open; say so before the video drivers probe and complain.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  // A variable set to an empty string counts as unset. SDL_VIDEODRIVER is accepted too, since a
  // driver chosen by hand may need no display server.
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    throw NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
#endif
  // Touches arrive as left-button mouse events as well, so PumpEvents needs no finger events of
  // its own.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw NoDisplay(SDL_GetError());
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) throw NoDisplay(SDL_GetError());
  // Below a quarter of a phone screen nothing can be read.
  SDL_SetWindowMinimumSize(window_, 270, 480);
  // This creates the window's renderer, which PumpEvents later finds through SDL_GetRenderer.
  painter_ = std::make_unique<SdlPainter>(window_);
  SDL_StartTextInput();
}

void SdlApp::SetIcon(const Picture& icon) {
  if (!window_ || !icon.HasPixels()) return;
  // The surface borrows the icon's pixels without copying or changing them; the const_cast is
  // there because SDL takes a plain pointer. SDL keeps its own copy of the icon, so the wrapper
  // can be freed straight away.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(icon.rgba.data()), static_cast<int>(icon.width), static_cast<int>(icon.height), 32,
      static_cast<int>(icon.width * 4), SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

SdlApp::~SdlApp() {
  // The renderer and its textures must go while the window and SDL still exist.
  painter_.reset();
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

// The queue is emptied even after a quit event, so input behind it still arrives. The result
// covers this call alone: the caller has to act on the first false.
bool SdlApp::PumpEvents(Input& input) {
  bool open = true;
  SDL_Event e;
  // The renderer may have more pixels than the window has points (high-density screens).
  float sx = 1, sy = 1;
  if (window_) {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &pw, &ph);
    // A window 400 points wide with 800 pixels of output gives sx = 2, so a click at x = 150 lands
    // on pixel 300. Headless, or with a zero size, the scale stays 1.
    if (ww > 0 && wh > 0)
      sx = static_cast<float>(pw) / static_cast<float>(ww),
      sy = static_cast<float>(ph) / static_cast<float>(wh);
  }
  auto at = [&](int x, int y) { return Vec2{static_cast<float>(x) * sx, static_cast<float>(y) * sy}; };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_MOUSEMOTION:
        input.MovePointer(at(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          // Moved first, so that the press lands where the click was even if no motion event came
          // before it.
          input.MovePointer(at(e.button.x, e.button.y));
          input.PressPointer();
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          input.MovePointer(at(e.button.x, e.button.y));
          input.ReleasePointer();
        }
        break;
      case SDL_MOUSEWHEEL:
        input.AddWheel(e.wheel.preciseY);
        break;
      case SDL_TEXTINPUT:
        input.AddText(e.text.text);
        break;
      case SDL_KEYDOWN:
      // A held key repeats its down event, and each repeat calls PressKey again. Keys outside this
      // list leave `key` empty and are dropped.
      case SDL_KEYUP: {
        std::optional<Key> key;
        switch (e.key.keysym.sym) {
          case SDLK_ESCAPE:
          case SDLK_AC_BACK:
            key = Key::Back;
            break;
          case SDLK_SPACE:
            key = Key::Space;
            break;
          case SDLK_BACKSPACE:
            key = Key::Backspace;
            break;
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
            key = Key::Enter;
            break;
          case SDLK_LEFT:
            key = Key::Left;
            break;
          case SDLK_RIGHT:
            key = Key::Right;
            break;
          case SDLK_UP:
            key = Key::Up;
            break;
          case SDLK_DOWN:
            key = Key::Down;
            break;
          case SDLK_TAB:
            key = Key::Tab;
            break;
          case SDLK_LCTRL:
          case SDLK_RCTRL:
            key = Key::Ctrl;
            break;
          case SDLK_LSHIFT:
          case SDLK_RSHIFT:
            key = Key::Shift;
            break;
          case SDLK_z:
            key = Key::Z;
            break;
          case SDLK_F5:
            key = Key::F5;
            break;
          case SDLK_F12:
            key = Key::F12;
            break;
          default:
            break;
        }
        if (key) e.type == SDL_KEYDOWN ? input.PressKey(*key) : input.ReleaseKey(*key);
        break;
      }
      default:
        break;
    }
  }
  return open;
}

}  // namespace strilka
