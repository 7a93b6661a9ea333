/*
 * Draws a crossword with cairo into a PDF held in memory and hands the finished bytes to the file
 * layer in one piece. WriteCrosswordPdf checks the board size, loads two fonts, picks a cell size
 * that fits the page and fills a BoardState, from which Printer takes its geometry, clues and
 * arrows. Text clues are measured with the same cairo context that later draws them: LargestSize
 * tries sizes through Lines, which wraps and measures, and TextClue repeats the layout at the size
 * finally shared. The state must be filled and the grid's corner set before Grid runs. Lengths are
 * in points, with y running down the page.
 */
#include "tools/print/crossword_pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "gameplay/board_state.h"
#include "gameplay/cell_q.h"
#include "gameplay/clue_text.h"
#include "gameplay/hyphenation.h"
#include "model/cross_id.h"
#include "model/text_helper.h"
#include "platform/base/text.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

// A4 in points, and the page's margins.
constexpr double kPageW = 595.276, kPageH = 841.89, kMargin = 40, kTitle = 34, kFooter = 60;
// As many arrow pictures as the game ships; only the arrows' geometry is used here.
constexpr int kArrowPictures = 24;
// Clue text: its line height and its smallest size, to the cell side.
constexpr double kLineHeight = 1.15, kSmallest = 0.14;

// One deleter serves the three cairo handle types; the pointer type picks the overload. Each call
// drops one reference, so an object lives on while cairo itself still holds another.
struct Deleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
using Cr = std::unique_ptr<cairo_t, Deleter>;
using Surface = std::unique_ptr<cairo_surface_t, Deleter>;
using Face = std::unique_ptr<cairo_font_face_t, Deleter>;

// The library starts on the first call and is shared afterwards. If starting throws, the static
// stays unset and the next call tries again. Nothing here shuts it down, which the callback in
// LoadFace needs: it may close a face late.
FT_Library FreeType() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw std::runtime_error("cannot start FreeType");
    return l;
  }();
  return library;
}

Face LoadFace(const std::string& path) {
  FT_Face ft = nullptr;
  // Index 0 takes the first face of the file, which matters for a collection holding several.
  if (FT_New_Face(FreeType(), path.c_str(), 0, &ft) != 0)
    throw std::runtime_error("cannot read font " + path);
  Face face(cairo_ft_font_face_create_for_ft_face(ft, 0));
  // Cairo may keep the face past our last use: the FreeType face goes with it.
  static const cairo_user_data_key_t key{};
  // On success the FreeType face belongs to the cairo face and is closed by the callback when
  // cairo drops its last reference. The address of the key is its identity, hence the static. On
  // failure no callback is attached, so the branch below closes the face by hand.
  if (cairo_font_face_set_user_data(face.get(), &key, ft, [](void* f) {
        FT_Done_Face(static_cast<FT_Face>(f));
      }) != CAIRO_STATUS_SUCCESS) {
    FT_Done_Face(ft);
    throw std::runtime_error("cannot use font " + path);
  }
  return face;
}

// Cairo's stream writer: `closure` is the string given when the surface was created, so that
// string has to outlive the surface. The bytes are appended by length because PDF data may contain
// NULs.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Borrows everything it points or refers to; the caller keeps the context, fonts, crossword and
// pictures alive. It is filled by position in WriteCrosswordPdf, so changing the order of the
// first members changes what they receive.
struct Printer {
  cairo_t* cr;
  cairo_font_face_t* regular;
  cairo_font_face_t* bold;
  const Crossword& crossword;
  const std::map<std::string, Picture>& pictures;
  BoardState state;
  double x0 = 0, y0 = 0;  // the grid's top-left corner on the page
  Language language = Language::NONE;
  Hyphenator hyphenator{};

  // The advance, not the inked width, so spaces at the end count. It leaves its font and size set
  // in the context: code that draws after measuring must set its own or know that they are the
  // same.
  double Width(const std::string& s, double size, bool isBold = false) {
    cairo_set_font_face(cr, isBold ? bold : regular);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
  }

  // Greedy lines of `text` (already carrying its forced breaks) within `width`.
  std::vector<std::string> Wrap(const std::string& text, double width, double size) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The `<=` gives an empty text one empty line, and a text ending in a break a last empty one:
    // "ab" plus a break yields "ab" and "".
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line;
      size_t p = start;
      while (p < end) {
        size_t space = text.find(' ', p);
        // A space beyond the forced break belongs to a later line, so the word ends at the break
        // instead.
        if (space == std::string::npos || space > end) space = end;
        std::string word = text.substr(p, space - p);
        std::string tried = line.empty() ? word : line + " " + word;
        // A word too wide on its own still gets a line, since an empty line accepts anything.
        // Nothing is split here; Lines checks the widths afterwards.
        if (!line.empty() && Width(tried, size) > width) {
          lines.push_back(line);
          line = word;
        } else {
          line = tried;
        }
        p = space + 1;
      }
      lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  void Title(const std::string& text) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_face(cr, bold);
    cairo_set_font_size(cr, 18);
    // The baseline is at 58 and the grid starts at 74, which leaves 16 points for the descenders.
    cairo_move_to(cr, kMargin, kMargin + 18);
    cairo_show_text(cr, text.c_str());
  }

  Vec2 Corner(Vec2i p) const {
    Vec2 o = state.geometry.Origin(p);
    return {static_cast<float>(x0 + o.x), static_cast<float>(y0 + o.y)};
  }

  // The fill keeps the path so that the outline can follow the same rectangle; the stroke then
  // clears it. The box covers whatever was drawn there, so contents come after it.
  void Box(Vec2 at, Vec2 size, double grey) {
    cairo_rectangle(cr, at.x, at.y, size.x, size.y);
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
  }

  // Six hundredths of the cell; the floor of 1.5 takes over for cells under 25 points.
  double Pad() const { return std::max(1.5, 0.06 * state.geometry.cell); }

  // A text clue's lines at `size`, its too-long words hyphenated when `hyphenate`; none when they do
  // not fit its area.
  std::optional<std::vector<std::string>> Lines(const Word& w, double size, bool hyphenate) {
    const Vec2 area = state.geometry.AreaSize(w.question.size);
    const double boxW = area.x - 2 * Pad(), boxH = area.y - 2 * Pad();
    // The cut counts code points, not bytes, so a Cyrillic letter is never split in the middle.
    std::string shown =
        CellQ::Hyphenate(std::string(text::FirstCodePoints(w.question.content, BoardState::kMaxClueLength)));
    // BreakToWidth puts its breaks into the text at this size, and Wrap then honours them as
    // forced ones. They have to be worked out anew for each size, because the widths change with
    // it.
    if (hyphenate) {
      auto measure = [&](const std::string& t) { return static_cast<float>(Width(t, size)); };
      auto breaks = [this](std::string_view word) { return hyphenator.BreakPoints(language, word); };
      shown = BreakToWidth(shown, static_cast<float>(boxW), measure, breaks);
    }
    std::vector<std::string> lines = Wrap(shown, boxW, size);
    // At size 10 a line takes 11.5 points, so a box 36 high holds three lines (34.5) and refuses a
    // fourth (46).
    if (static_cast<double>(lines.size()) * size * kLineHeight > boxH) return std::nullopt;
    // Catches the single words that Wrap let stand although they are wider than the box.
    for (const std::string& l : lines) {
      if (Width(l, size) > boxW) return std::nullopt;
    }
    return lines;
  }

  // The largest size at which the clue fits: whole words where they can be had, hyphenated words
  // where they cannot; the smallest size when nothing fits.
  double LargestSize(const Word& w) {
    const double c = state.geometry.cell;
    const double top = (w.question.size == Vec2i{1, 1} ? 0.30 : 0.36) * c;
    // The second pass starts again from the top with hyphens allowed. For a one-cell clue and a
    // cell of 40, whole words are tried from 12 down to 9 in quarter points, then hyphenated ones
    // from 12 down to 5.75. A clue that fits whole at 9 therefore stays whole, even if hyphens
    // would allow 11.
    for (auto [hyphenate, bottom] : {std::pair{false, 0.22 * c}, std::pair{true, kSmallest * c}}) {
      for (double s = top; s >= bottom; s -= 0.25) {
        if (Lines(w, s, hyphenate)) return s;
      }
    }
    // Returned although Lines refused it; TextClue has a branch for that case.
    return kSmallest * c;
  }

  void TextClue(const Word& w, Vec2 at, Vec2 size, double fontSize) {
    std::vector<std::string> lines;
    // `fontSize` is shared by a group and may be smaller than this clue's own best, so a clue that
    // needed hyphens at its best size can fit whole here.
    if (auto whole = Lines(w, fontSize, false)) {
      lines = std::move(*whole);
    } else if (auto hyphenated = Lines(w, fontSize, true)) {
      lines = std::move(*hyphenated);
    } else {
      // Too long even at the smallest size: it reads from its beginning, and the cell cuts the rest.
      lines = Wrap(w.question.content, size.x - 2 * Pad(), fontSize);
    }
    // The clip must end with this clue; without the restore, later boxes and arrows would be cut
    // to this rectangle.
    cairo_save(cr);
    cairo_rectangle(cr, at.x, at.y, size.x, size.y);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Measuring has changed the context's font, so it is set again before its extents are read.
    cairo_set_font_face(cr, regular);
    cairo_set_font_size(cr, fontSize);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double lineH = fontSize * kLineHeight;
    // Centred, but never above the padding. Five lines of 11.5 in a height of 41 would start 8.25
    // above the box; the maximum moves them to the padding, so the end is lost and not the
    // beginning.
    double y = std::max(at.y + Pad(), at.y + (size.y - lineH * static_cast<double>(lines.size())) / 2);
    for (const std::string& l : lines) {
      // Width sets the same font and size that are in use here, so measuring between two lines
      // does not disturb the drawing. The spare height of the line is halved above the font, then
      // the ascent leads down to the baseline.
      cairo_move_to(cr, at.x + (size.x - Width(l, fontSize)) / 2, y + (lineH - fe.height) / 2 + fe.ascent);
      cairo_show_text(cr, l.c_str());
      y += lineH;
    }
    cairo_restore(cr);
  }

  void PictureClue(const Word& w, Vec2 at, Vec2 size) {
    auto it = pictures.find(TextHelper::GetImageNameFromContent(w.question.content));
    // Without pixels the clue keeps the plain grey box that Grid has already drawn.
    if (it == pictures.end() || !it->second.HasPixels()) return;
    const Picture& p = it->second;
    const int pw = static_cast<int>(p.width), ph = static_cast<int>(p.height);
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return;
    // Cairo requires this flush before its pixels are touched directly, and the mark_dirty after
    // the loop before they are used again.
    cairo_surface_flush(image.get());
    unsigned char* data = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    for (int y = 0; y < ph; ++y) {
      // Rows are found by the stride, which may be larger than four bytes per pixel times the
      // width.
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
      for (int x = 0; x < pw; ++x) {
        const uint8_t* s = &p.rgba[(static_cast<size_t>(y) * pw + x) * 4];
        const uint32_t a = s[3];
        // ARGB32 wants colours multiplied by their alpha, while the picture holds them plain. The
        // 127 rounds to nearest: 200 at alpha 128 becomes 100.
        auto pre = [a](uint32_t v) { return (v * a + 127) / 255; };
        row[x] = (a << 24) | (pre(s[0]) << 16) | (pre(s[1]) << 8) | pre(s[2]);
      }
    }
    cairo_surface_mark_dirty(image.get());
    // The smaller ratio keeps the proportions. A 200 x 100 picture in a 41 x 41 area gets 0.19 and
    // is drawn 38 x 19. Small pictures are enlarged the same way.
    const double inset = 1.5, k = std::min((size.x - 2 * inset) / pw, (size.y - 2 * inset) / ph);
    cairo_save(cr);
    // Moved before scaling, so the offset is in points and not in picture pixels.
    cairo_translate(cr, at.x + (size.x - pw * k) / 2, at.y + (size.y - ph * k) / 2);
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, image.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  // The arrow from its plate on the clue's edge: out of the clue towards the first letter, turning
  // into the answer's direction where the two differ.
  void Arrow(const BoardClue& clue, Vec2 at) {
    if (!clue.arrow || clue.word->letters.empty()) return;
    const ArrowPlacement& a = *clue.arrow;
    const double c = state.geometry.cell;
    const auto& letters = clue.word->letters;
    // An answer of one letter has no direction of its own, so the arrow goes straight out through
    // the plate's side.
    Vec2i step = a.side;
    step.y = -step.y;  // the plate's side counts y up, the grid and the page down
    // The first two letters give the direction: from (3, 4) to (3, 5) the step is (0, 1), down the
    // page.
    if (letters.size() > 1)
      step = {std::clamp(letters[1].position.x - letters[0].position.x, -1, 1),
              std::clamp(letters[1].position.y - letters[0].position.y, -1, 1)};
    const std::vector<Vec2> line = ArrowStroke(
        a, step, {static_cast<float>(at.x + a.plateCenter.x), static_cast<float>(at.y - a.plateCenter.y)}, c);
    const double head = 0.08 * c;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, std::max(0.6, 0.025 * c));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, line.front().x, line.front().y);
    for (size_t i = 1; i < line.size(); ++i)
      cairo_line_to(cr, line[i].x, line[i].y);
    const double ex = line.back().x, ey = line.back().y, dx = step.x, dy = step.y;
    cairo_stroke(cr);
    const double n = std::hypot(dx, dy);
    const double ux = dx / n, uy = dy / n;
    // The base of the head lies on the line's end and the tip goes beyond it. For a step to the
    // right and a cell of 40, the tip is 3.2 further on and the base reaches 2.56 to either side.
    // Dividing by the length keeps a diagonal head the same size.
    cairo_move_to(cr, ex + ux * head, ey + uy * head);
    cairo_line_to(cr, ex - uy * head * 0.8, ey + ux * head * 0.8);
    cairo_line_to(cr, ex + uy * head * 0.8, ey - ux * head * 0.8);
    cairo_close_path(cr);
    cairo_fill(cr);
  }

  // The order matters: letter cells, then clue boxes over them, then arrows across both.
  void Grid(bool solution) {
    const double c = state.geometry.cell;
    for (const Word& w : crossword.words) {
      // A cell where two words cross is drawn once for each; the white box covers the earlier
      // letter first.
      for (const Letter& l : w.letters) {
        if (l.position.x < 0 || l.position.y < 0 || l.position.x >= state.size.x ||
            l.position.y >= state.size.y)
          continue;
        const Vec2 at = Corner(l.position);
        Box(at, state.geometry.AreaSize({1, 1}), 1.0);
        if (!solution) continue;
        const std::string letter = text::Utf16ToUtf8(l.Value());
        const double size = 0.55 * c;
        cairo_set_font_face(cr, bold);
        cairo_set_font_size(cr, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr, letter.c_str(), &e);
        // Centres the ink, not the advance. With a cell of 40, a letter 16 high and a bearing of
        // -16, the baseline falls at 28 and the ink spans 12 to 28.
        cairo_move_to(cr, at.x + (c - e.width) / 2 - e.x_bearing, at.y + (c - e.height) / 2 - e.y_bearing);
        cairo_show_text(cr, letter.c_str());
      }
    }
    // As on the play board, one size for the one-cell clues and one for the larger ones: the
    // largest at which every clue of the kind fits.
    double single = 1e9, larger = 1e9;
    // Best sizes of 12, 9 and 10 give the group 9. A group without clues keeps 1e9, which is then
    // not used.
    for (const BoardClue& clue : state.clues) {
      if (clue.word->question.type == Question::Type::Image) continue;
      double& group = clue.word->question.size == Vec2i{1, 1} ? single : larger;
      group = std::min(group, LargestSize(*clue.word));
    }
    for (const BoardClue& clue : state.clues) {
      const Question& q = clue.word->question;
      const Vec2 at = Corner(q.position), size = state.geometry.AreaSize(q.size);
      Box(at, size, 0.86);
      if (q.type == Question::Type::Image) {
        PictureClue(*clue.word, at, size);
      } else {
        TextClue(*clue.word, at, size, q.size == Vec2i{1, 1} ? single : larger);
      }
    }
    // Arrows last: their plates lie across the neighbouring cells.
    for (const BoardClue& clue : state.clues)
      Arrow(clue, Corner(clue.word->question.position));
  }

  // Who made the pictures, as the credits popup would tell it: one line per picture clue.
  void Credits(double top) {
    cairo_set_font_face(cr, regular);
    cairo_set_font_size(cr, 7.5);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    double y = top;
    for (const Word& w : crossword.words) {
      if (w.question.type != Question::Type::Image || !TextHelper::IsImageContainsInfo(w.question.content))
        continue;
      const ImageCredits c = ImageCredits::Read(TextHelper::GetImageInfoFromContent(w.question.content));
      std::string line = TextHelper::GetImageNameFromContent(w.question.content) + ":";
      // The first field follows the colon after a space, later ones after a dash. Skipping an
      // empty field leaves `between` alone, so no stray dash appears.
      const char* between = " ";
      for (const std::string* field : {&c.title, &c.author, &c.license, &c.changes, &c.source}) {
        if (field->empty()) continue;
        line += between + *field;
        between = " — ";
      }
      // The remaining credits are dropped once the next line would fall into the lower half of the
      // bottom margin.
      if (y > kPageH - kMargin / 2) break;
      cairo_move_to(cr, kMargin, y);
      cairo_show_text(cr, line.c_str());
      y += 10;
    }
  }
};

}  // namespace

std::vector<Vec2> ArrowStroke(const ArrowPlacement& a, Vec2i step, Vec2 plate, double cell) {
  const double len = 0.2 * cell;
  const double px = plate.x, py = plate.y;
  const double ox = a.side.x, oy = -a.side.y;  // out of the clue, on the page
  const double dx = step.x, dy = step.y;
  auto at = [](double x, double y) { return Vec2{static_cast<float>(x), static_cast<float>(y)}; };
  // Straight or diagonal: two points centred on the plate. With a cell of 40 the line is 8 long, 4
  // to each side.
  if ((ox == dx && oy == dy) || a.diagonal) {
    const double n = std::hypot(dx, dy);
    return {at(px - dx / n * len * 0.5, py - dy / n * len * 0.5),
            at(px + dx / n * len * 0.5, py + dy / n * len * 0.5)};
  }
  // Leaves the clue, bends a little past the plate, then runs a full length along the step. With a
  // cell of 40, the plate at (100, 100), the side to the right and the step down: (96, 100),
  // (102.4, 100), (102.4, 108).
  return {at(px - ox * len * 0.5, py - oy * len * 0.5), at(px + ox * len * 0.3, py + oy * len * 0.3),
          at(px + ox * len * 0.3 + dx * len, py + oy * len * 0.3 + dy * len)};
}

void WriteCrosswordPdf(const Crossword& crossword, const std::map<std::string, Picture>& pictures,
                       const PrintFonts& fonts, bool solution, const std::string& path) {
  if (crossword.size.x < 1 || crossword.size.y < 1 || crossword.size.x > BoardState::kColumns ||
      crossword.size.y > BoardState::kRows) {
    throw std::runtime_error("a crossword holds at most 12 x 16 cells; this one is " +
                             std::to_string(crossword.size.x) + " x " + std::to_string(crossword.size.y));
  }
  // The fonts and `bytes` are declared outside the block, so they outlive the context and the
  // surface that use them.
  Face regular = LoadFace(fonts.regular), bold = LoadFace(fonts.bold);
  std::string bytes;
  {
    Surface surface(cairo_pdf_surface_create_for_stream(Append, &bytes, kPageW, kPageH));
    Cr cr(cairo_create(surface.get()));
    Printer printer{cr.get(), regular.get(), bold.get(), crossword, pictures, {}};
    // The language is the name up to its first underscore, or the whole name without one; an
    // unknown one becomes NONE.
    printer.language =
        ParseLanguage(crossword.name.substr(0, crossword.name.find('_'))).value_or(Language::NONE);
    const double areaW = kPageW - 2 * kMargin, areaH = kPageH - 2 * kMargin - kTitle - kFooter;
    // Whole points, limited by the tighter side: 12 x 16 cells get 41 (42.9 by width, 41.7 by
    // height), 5 x 5 cells get 103.
    const double cell = std::floor(std::min(areaW / crossword.size.x, areaH / crossword.size.y));
    BoardGeometry geometry{static_cast<float>(cell), 0};
    printer.state.Reset(crossword.size, geometry);
    printer.state.SetWords(crossword.words, kArrowPictures);
    const Vec2 grid = geometry.GridSize(crossword.size);
    printer.x0 = (kPageW - grid.x) / 2;
    printer.y0 = kMargin + kTitle;
    printer.Title(crossword.name);
    printer.Grid(false);
    printer.Credits(printer.y0 + grid.y + 16);
    if (solution) {
      // Emits the first page and starts an empty one; the second is drawn from the same state, so
      // both grids match.
      cairo_show_page(cr.get());
      printer.Title(crossword.name + " \xE2\x80\x94 solution");
      printer.Grid(true);
    }
    cairo_show_page(cr.get());
    // The context goes before the surface is finished. Finishing pushes the last bytes through
    // Append, and errors stay on the surface, so the status is read after it and covers all the
    // drawing.
    cr.reset();
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error(std::string("cannot draw the PDF: ") +
                               cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  // Reached only with a complete document; an earlier throw leaves the file at `path` as it was.
  files::WriteAtomic(path, std::string_view(bytes));
}

}  // namespace strilka
