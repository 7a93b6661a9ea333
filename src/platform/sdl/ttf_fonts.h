#pragma once

// Fonts on SDL2_ttf with HarfBuzz shaping; rendered runs are cached.

#include <list>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/core/fonts.h"

typedef struct _TTF_Font TTF_Font;

namespace strilka {

// Fonts through SDL_ttf (shaped with HarfBuzz): a regular and a bold face from the assets folder.
class TtfFonts : public FontService {
 public:
  TtfFonts(std::string regularFile, std::string boldFile, size_t cacheRuns = 4096);
  ~TtfFonts() override;

  float LineHeight(int pixels, bool bold) override;
  float Ascent(int pixels, bool bold) override;
  float Width(const std::string& utf8, int pixels, bool bold) override;
  const TextRun& Run(Painter& painter, const std::string& utf8, int pixels, bool bold) override;
  size_t RasterizedCount() const override { return rasterized_; }

 private:
  TTF_Font* Font(int pixels, bool bold);
  std::string regular_, bold_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  using Key = std::tuple<int, bool, std::string>;
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<std::string>()(std::get<2>(k)) ^
             (static_cast<size_t>(std::get<0>(k)) * 31 + std::get<1>(k));
    }
  };
  struct Entry {
    TextRun run;
    Painter* painter;
    std::list<Key>::iterator age;
  };
  std::unordered_map<Key, Entry, KeyHash> runs_;
  std::list<Key> ages_;  // most recently used first
  size_t capacity_;
  size_t rasterized_ = 0;
  TextRun empty_;
};

}  // namespace strilka
