#pragma once

// The text label: UTF-8 with rich-text markup and inline icons, wrapped and auto-sized to its box.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/graphic.h"
#include "platform/ui/text_align.h"

namespace strilka {

class Text : public Graphic, public LabelSource {
 public:
  Text() { raycastTarget = false; }
  void SetText(std::string text);
  std::string LabelText() const override;
  const std::string& text() const { return text_; }
  float fontSize = 36;  // layout units
  bool bold = false;
  bool richText = true;
  bool wrap = true;
  TextAlign alignment = TextAlign::Center;
  bool autoSize = false;
  float autoSizeMin = 10, autoSizeMax = 72;

  static void DeclareProperties(Props<Text>& p);
  void Draw(DrawContext& ctx) override;
  void Warm(DrawContext& ctx) override;

  // A label lays out at most this many glyphs (inline icons and line breaks count as one each) and
  // drops the rest: a text from outside may be any length, and no box shows more.
  static constexpr size_t kMaxGlyphs = 2000;

  // After the last layout: the size the text took and the font size used (auto-size).
  Vec2 TextSize() const { return textSize_; }
  size_t GlyphCount() const { return glyphs_; }
  float UsedFontSize() const { return usedSize_; }
  int LineCount() const { return lines_; }
  // Lays out now (normally done when drawing).
  void Rebuild();
  // Whether the text, at `size` layout units, fits a box of that size (measured, not drawn).
  bool FitsIn(float size, Vec2 box);
  // The width of a piece of text without wrapping, in layout units.
  float Width(const std::string& utf8, float size);

 private:
  struct Piece {
    Rect rect;  // local layout space
    std::string text;
    std::string sprite;
    int pixels = 0;
  };
  bool Fits(float size, Rect box, std::vector<Piece>* out, Vec2* used, int* lines);

  std::string text_;
  std::vector<Piece> pieces_;
  // What the last layout was made from: a new layout only when one of these changes.
  struct LayoutInputs {
    std::string text;
    float fontSize, width, height, canvasScale, autoSizeMin, autoSizeMax;
    TextAlign alignment;
    bool bold, autoSize, richText, wrap;
  };
  std::optional<LayoutInputs> laidOut_;
  Vec2 textSize_;
  float usedSize_ = 0;
  int lines_ = 0;
  size_t glyphs_ = 0;
};

}  // namespace strilka
