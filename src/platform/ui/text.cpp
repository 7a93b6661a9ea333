/*
 * Lays out a label's markup into positioned pieces, one for each word run or sprite, and draws
 * them from cached textures. Warm and Draw both call Rebuild first, which returns early while the
 * inputs match those of the last layout. Otherwise it picks a font size, by search when auto-size
 * is on, and has Fits build the pieces. Fits also serves as a pure measurement when it gets no
 * output list. Layout works in canvas units, but text is measured at whole pixel sizes and divided
 * back by the canvas scale.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>

#include "platform/base/text.h"
#include "platform/core/engine.h"
#include "platform/core/fonts.h"
#include "platform/ui/image.h"
#include "platform/ui/rich_text.h"

namespace strilka {

void Text::SetText(std::string text) {
  // Only stores the text; the next Rebuild notices the difference and lays out again.
  text_ = std::move(text);
}

std::string Text::LabelText() const {
  if (!richText) return text_;
  std::string plain;
  // Sprites are left out, and a line break becomes a space so that the words around it do not
  // join.
  for (const RichSpan& span : ParseRichText(text_)) {
    if (span.kind == RichSpan::Kind::Text) plain += span.text;
    if (span.kind == RichSpan::Kind::LineBreak) plain += ' ';
  }
  return plain;
}

void Text::DeclareProperties(Props<Text>& p) {
  p.Base<Graphic>();
  p.Add("text", &Text::text_);
  p.Add("fontSize", &Text::fontSize, Range{1, 1000});
  p.Add("bold", &Text::bold);
  p.Add("richText", &Text::richText);
  p.Add("wrap", &Text::wrap);
  p.Enum("alignment", &Text::alignment, AlignNames());
  p.Add("autoSize", &Text::autoSize);
  p.Add("autoSizeMin", &Text::autoSizeMin, Range{1, 1000});
  p.Add("autoSizeMax", &Text::autoSizeMax, Range{1, 1000});
  p.Check([](const Text& t) -> std::string {
    return t.autoSizeMax < t.autoSizeMin ? "autoSizeMax is below autoSizeMin" : "";
  });
}

bool Text::FitsIn(float size, Vec2 box) {
  Vec2 used;
  int lines = 0;
  // Without an output list, the pieces and glyph count of the last real layout stay untouched.
  return Fits(size, Rect{0, 0, box.x, box.y}, nullptr, &used, &lines);
}

float Text::Width(const std::string& utf8, float size) {
  const float scale = engine().CanvasScale();
  // Measured at the rounded pixel size, as the layout does: size 36 at scale 0.5 is measured at 18
  // px and the result doubled. The floor of 1 keeps tiny sizes valid.
  int px = std::max(1, static_cast<int>(std::lround(size * scale)));
  return engine().fonts().Width(utf8, px, bold) / scale;
}

// Works in stages: cut the spans to the glyph limit, split them into tokens, gather tokens into
// lines, then place them if `out` is given. `used` and `lineCount` are written on every call and
// must not be null; the result tells whether the text fits both ways.
bool Text::Fits(float size, Rect box, std::vector<Piece>* out, Vec2* used, int* lineCount) {
  FontService& fonts = engine().fonts();
  const float scale = engine().CanvasScale();
  std::vector<RichSpan> spans = richText
                                    ? ParseRichText(text_)
                                    : std::vector<RichSpan>{RichSpan{RichSpan::Kind::Text, text_, 100, 100}};
  // What is past the glyph limit is dropped, after the markup is read so that no tag is cut apart.
  size_t budget = kMaxGlyphs;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (budget == 0) {
      // The limit is used up, so this span and those after it go.
      spans.resize(i);
      break;
    }
    if (spans[i].kind != RichSpan::Kind::Text) {
      --budget;
      continue;
    }
    // Cut by code points, not bytes, so a multi-byte UTF-8 character is never split.
    const std::string_view kept = text::FirstCodePoints(spans[i].text, budget);
    budget -= text::CodePointCount(kept);
    spans[i].text.resize(kept.size());
  }
  // Counted only for a real layout, so trial sizes and FitsIn leave GlyphCount alone.
  if (out) glyphs_ = kMaxGlyphs - budget;

  struct Token {
    std::string text, sprite;
    float width = 0, height = 0;  // layout units
    int pixels = 0;
    bool space = false, lineBreak = false;
    float lineHeightPercent = 100;
  };
  std::vector<Token> tokens;
  for (const RichSpan& span : spans) {
    // Size 40 in a 50% span at canvas scale 1.5 becomes 30 px.
    int px = std::max(1, static_cast<int>(std::lround(size * span.sizePercent / 100.0f * scale)));
    float lineH = fonts.LineHeight(px, bold) / scale;
    if (span.kind == RichSpan::Kind::LineBreak) {
      tokens.push_back(Token{{}, {}, 0, lineH, px, false, true, span.lineHeightPercent});
    } else if (span.kind == RichSpan::Kind::Sprite) {
      // A sprite takes a square as wide and high as its text line, and wraps like a word.
      tokens.push_back(Token{{}, span.text, lineH, lineH, px, false, false, span.lineHeightPercent});
    } else {
      size_t i = 0;
      const std::string& t = span.text;
      while (i < t.size()) {
        // Words and runs of spaces alternate: "a  b" gives "a", two spaces as one token, and "b".
        // Only the plain space separates words.
        bool space = t[i] == ' ';
        size_t j = i;
        while (j < t.size() && (t[j] == ' ') == space)
          ++j;
        std::string word = t.substr(i, j - i);
        tokens.push_back(Token{
            word, {}, fonts.Width(word, px, bold) / scale, lineH, px, space, false, span.lineHeightPercent});
        i = j;
      }
    }
  }

  struct Line {
    std::vector<size_t> tokens;
    float width = 0, height = 0;
  };
  // One line exists from the start, so back() is valid and an empty text still counts as one line.
  std::vector<Line> lines(1);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& tk = tokens[i];
    Line& line = lines.back();
    line.height = std::max(line.height, tk.height * tk.lineHeightPercent / 100.0f);
    if (tk.lineBreak) {
      lines.emplace_back();
      continue;
    }
    // A word that is alone on its line is kept whole even when wider than the box; the result then
    // reports that the text does not fit. The 0.01 absorbs float rounding.
    if (wrap && !tk.space && !line.tokens.empty() && line.width + tk.width > box.width + 0.01f) {
      // Trailing spaces do not count at the end of a line.
      while (!line.tokens.empty() && tokens[line.tokens.back()].space) {
        line.width -= tokens[line.tokens.back()].width;
        line.tokens.pop_back();
      }
      // Adding a line may move the vector's storage, so `line` must not be used from here on; the
      // code below asks for back() again.
      lines.emplace_back();
      lines.back().height = tk.height * tk.lineHeightPercent / 100.0f;
    }
    // Spaces at the start of a later line are dropped, while the first line keeps its indent.
    if (tk.space && lines.back().tokens.empty() && lines.size() > 1) continue;
    lines.back().tokens.push_back(i);
    lines.back().width += tk.width;
  }
  float totalH = 0, maxW = 0;
  for (auto& l : lines) {
    // A line without tokens, such as the one after a final line break, still takes the height of a
    // normal line.
    if (l.height == 0) l.height = fonts.LineHeight(std::max(1, static_cast<int>(size * scale)), bold) / scale;
    totalH += l.height;
    maxW = std::max(maxW, l.width);
  }
  *used = {maxW, totalH};
  *lineCount = static_cast<int>(lines.size());
  if (out) {
    out->clear();
    // Layout y grows upwards, so lines are placed from the top edge down. In a box from 0 to 100,
    // text 40 high and centred starts at 70.
    float top = box.y + box.height - (box.height - totalH) * AlignY(alignment);
    for (const Line& l : lines) {
      float x = box.x + (box.width - l.width) * AlignX(alignment);
      for (size_t idx : l.tokens) {
        const Token& tk = tokens[idx];
        // Spaces only advance x and produce no piece.
        if (!tk.space) {
          // Pieces sit on the line's bottom: taller runs (bigger text) push the line down.
          out->push_back(Piece{Rect{x, top - l.height, tk.width, tk.height}, tk.text, tk.sprite, tk.pixels});
        }
        x += tk.width;
      }
      top -= l.height;
    }
  }
  return maxW <= box.width + 0.01f && totalH <= box.height + 0.01f;
}

void Text::Rebuild() {
  const Rect box = node().rect.rect;
  const float scale = engine().CanvasScale();
  // Compared in place: text layout is checked for every text on every frame.
  if (laidOut_ && laidOut_->text == text_ && laidOut_->fontSize == fontSize && laidOut_->width == box.width &&
      laidOut_->height == box.height && laidOut_->canvasScale == scale &&
      laidOut_->autoSizeMin == autoSizeMin && laidOut_->autoSizeMax == autoSizeMax &&
      laidOut_->alignment == alignment && laidOut_->bold == bold && laidOut_->autoSize == autoSize &&
      laidOut_->richText == richText && laidOut_->wrap == wrap)
    return;
  laidOut_ = LayoutInputs{text_,       fontSize,  box.width, box.height, scale,    autoSizeMin,
                          autoSizeMax, alignment, bold,      autoSize,   richText, wrap};
  float size = fontSize;
  if (autoSize) {
    // The largest whole size between the bounds that fits; the minimum when none does.
    int lo = static_cast<int>(std::ceil(autoSizeMin)), hi = static_cast<int>(std::floor(autoSizeMax));
    int best = lo;
    Vec2 used;
    int n = 0;
    // Binary search, which relies on a larger size not fitting once a smaller one fails. Between
    // 10 and 72 it tries 41 first, then 57 if that fits or 25 if not.
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (Fits(static_cast<float>(mid), box, nullptr, &used, &n)) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    size = static_cast<float>(best);
  }
  usedSize_ = size;
  // Run again at the chosen size, because the trials kept no pieces and `used` may come from a
  // size that failed.
  Fits(size, box, &pieces_, &textSize_, &lines_);
}

// Makes the same sprite and text run requests as Draw, without drawing anything.
void Text::Warm(DrawContext& ctx) {
  if (text_.empty()) return;
  Rebuild();
  FontService& fonts = engine().fonts();
  for (const Piece& p : pieces_) {
    if (!p.sprite.empty()) {
      if (engine().sprites()) engine().sprites()->Texture(ctx.painter, p.sprite);
    } else {
      fonts.Run(engine().painter(), p.text, p.pixels, bold);
    }
  }
}

void Text::Draw(DrawContext& ctx) {
  if (text_.empty()) return;
  Rebuild();
  FontService& fonts = engine().fonts();
  for (const Piece& p : pieces_) {
    if (!p.sprite.empty()) {
      TextureId tex = engine().sprites() ? engine().sprites()->Texture(ctx.painter, p.sprite) : 0;
      // Sprites keep their own colours and take only the label's alpha; a texture of 0 is skipped.
      if (tex) TexturedRect(ctx, node(), tex, p.rect, Rgba{1, 1, 1, color.a}, {0, 0, 1, 1});
      continue;
    }
    // Runs live in the font cache beyond this frame: they belong to the real painter.
    const TextRun& run = fonts.Run(engine().painter(), p.text, p.pixels, bold);
    if (!run.texture) continue;
    float scale = engine().CanvasScale();
    // The run's own pixel size decides the drawn size, so glyphs are never stretched.
    Rect r{p.rect.x, p.rect.y + p.rect.height - run.size.y / scale, run.size.x / scale, run.size.y / scale};
    TexturedRect(ctx, node(), run.texture, r, color, {0, 0, 1, 1});
  }
}

}  // namespace strilka
