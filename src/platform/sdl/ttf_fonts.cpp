/*
 * Measures text and turns it into white textures through SDL_ttf. A face is opened at a pixel size
 * the first time that size is asked for, and stays open until destruction. Run finds a text in a
 * hash map whose entries point into a list ordered by last use, so a hit needs no search of that
 * list and the oldest run is at its back. Each entry remembers the painter that made its texture,
 * so that painter must outlive the entry.
 */
#include "platform/sdl/ttf_fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace strilka {

TtfFonts::TtfFonts(std::string regularFile, std::string boldFile, size_t cacheRuns)
    : regular_(std::move(regularFile)), bold_(std::move(boldFile)), capacity_(cacheRuns) {
  if (!TTF_WasInit() && TTF_Init() != 0)
    throw std::runtime_error(std::string("cannot start fonts: ") + TTF_GetError());
  // Fail early, with the file's name, rather than at the first label.
  Font(16, false);
}

TtfFonts::~TtfFonts() {
  for (auto& [key, e] : runs_) {
    if (e.run.texture) e.painter->DestroyTexture(e.run.texture);
  }
  for (auto& [key, f] : fonts_)
    TTF_CloseFont(f);
}

TTF_Font* TtfFonts::Font(int pixels, bool bold) {
  // The clamp comes before the key, so sizes 0 and -5 share the face of 1 pixel, and 900 shares
  // that of 512.
  pixels = std::clamp(pixels, 1, 512);
  auto key = std::make_pair(pixels, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont((bold ? bold_ : regular_).c_str(), pixels);
  if (!f)
    throw std::runtime_error("cannot open the font " + (bold ? bold_ : regular_) + ": " + TTF_GetError());
  fonts_[key] = f;
  return f;
}

float TtfFonts::LineHeight(int pixels, bool bold) {
  return static_cast<float>(TTF_FontLineSkip(Font(pixels, bold)));
}

float TtfFonts::Ascent(int pixels, bool bold) {
  return static_cast<float>(TTF_FontAscent(Font(pixels, bold)));
}

float TtfFonts::Width(const std::string& utf8, int pixels, bool bold) {
  int w = 0, h = 0;
  if (utf8.empty() || TTF_SizeUTF8(Font(pixels, bold), utf8.c_str(), &w, &h) != 0) return 0;
  return static_cast<float>(w);
}

const TextRun& TtfFonts::Run(Painter& painter, const std::string& utf8, int pixels, bool bold) {
  if (utf8.empty()) return empty_;
  Key key{pixels, bold, utf8};
  auto it = runs_.find(key);
  if (it != runs_.end()) {
    // Splicing moves the node without copying it, so the iterator kept in the entry stays valid.
    ages_.splice(ages_.begin(), ages_, it->second.age);
    return it->second.run;
  }
  // Room is made before the new run goes in. A reference returned earlier lasts only until its run
  // is evicted here.
  while (runs_.size() >= capacity_ && !ages_.empty()) {
    auto old = runs_.find(ages_.back());
    if (old->second.run.texture) old->second.painter->DestroyTexture(old->second.run.texture);
    runs_.erase(old);
    ages_.pop_back();
  }
  TextRun run;
  SDL_Surface* s = TTF_RenderUTF8_Blended(Font(pixels, bold), utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (s) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (rgba) {
      std::vector<uint8_t> pixelsOut(static_cast<size_t>(rgba->w) * rgba->h * 4);
      // Surface rows may be padded to the pitch, so they are copied one by one into tightly packed
      // pixels.
      for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(&pixelsOut[static_cast<size_t>(y) * rgba->w * 4],
                    static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch, static_cast<size_t>(rgba->w) * 4);
      }
      run.texture = painter.CreateTexture(static_cast<uint32_t>(rgba->w), static_cast<uint32_t>(rgba->h),
                                          pixelsOut.data());
      run.size = {static_cast<float>(rgba->w), static_cast<float>(rgba->h)};
      SDL_FreeSurface(rgba);
    }
  }
  // A text that could not be rendered is kept too, without a texture, so it is not tried again at
  // each draw.
  ++rasterized_;
  ages_.push_front(key);
  auto [pos, ok] = runs_.emplace(key, Entry{run, &painter, ages_.begin()});
  return pos->second.run;
}

}  // namespace strilka
