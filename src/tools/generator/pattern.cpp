/*
 * Converts crossword patterns between JSON text and lists of cells, and between those lists and a
 * layout. Reading checks structure and bounds as it goes and throws at the first fault, while
 * building a layout gathers the faults as text and returns nothing if there are any. The two
 * layout directions mirror each other: one lists a clue rectangle cell by cell, the other recovers
 * it as the bounding box of those cells. No state is kept between calls.
 */
#include "tools/generator/pattern.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace strilka::Generator {

namespace {

using Json = nlohmann::ordered_json;

// A pattern file is an author's: bounded, so that a damaged one cannot ask for a huge board.
constexpr size_t kMaxCells = 1024;
// Inclusive, so 64 passes and 65 is refused. The real board size is not known while reading;
// LayoutOf compares the cells with it later.
constexpr int kMaxCoordinate = 64;

Json Positions(const std::vector<Vec2i>& cells) {
  Json out = Json::array();
  for (const Vec2i& p : cells)
    out.push_back({{"x", p.x}, {"y", p.y}});
  return out;
}

std::vector<Vec2i> PositionsOf(const Json& j, const std::string& where) {
  if (!j.is_array() || j.size() > kMaxCells) throw std::runtime_error(where + " is not a list of cells");
  std::vector<Vec2i> out;
  for (const Json& p : j) {
    // The order of the tests matters: operator[] on a const JSON object requires the key to exist,
    // so contains comes first. A value written 2.0 is refused, as it parses as floating point.
    if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p["x"].is_number_integer() ||
        !p["y"].is_number_integer())
      throw std::runtime_error(where + " holds a cell without whole x and y");
    const int x = p["x"].get<int>(), y = p["y"].get<int>();
    if (x < 0 || y < 0 || x > kMaxCoordinate || y > kMaxCoordinate)
      throw std::runtime_error(where + " holds a cell off any board");
    out.push_back({x, y});
  }
  return out;
}

}  // namespace

std::string PatternFileKey(Vec2i boardSize) {
  return "Generator/[P] " + std::to_string(boardSize.x) + "x" + std::to_string(boardSize.y);
}

std::vector<Pattern> ReadPatterns(std::string_view text) {
  // With exceptions switched off, malformed text yields a discarded value instead of the library's
  // own exception, so callers have only std::runtime_error to expect from bad syntax.
  const Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded()) throw std::runtime_error("not JSON");
  if (!doc.is_object() || !doc.contains("array") || !doc["array"].is_array())
    throw std::runtime_error("no \"array\" of patterns");
  std::vector<Pattern> out;
  for (const Json& p : doc["array"]) {
    // Counted from 1 by what has been read so far: with two patterns stored, a fault in the next
    // is reported as "pattern 3".
    const std::string where = "pattern " + std::to_string(out.size() + 1);
    if (!p.is_object() || !p.contains("Name") || !p["Name"].is_string() || !p.contains("words") ||
        !p["words"].is_array())
      throw std::runtime_error(where + " has no \"Name\" or \"words\"");
    Pattern pattern;
    pattern.Name = p["Name"].get<std::string>();
    for (const Json& w : p["words"]) {
      const std::string at = where + ", word " + std::to_string(pattern.words.size() + 1);
      if (!w.is_object() || !w.contains("wPoses") || !w.contains("qPoses"))
        throw std::runtime_error(at + " has no \"wPoses\" or \"qPoses\"");
      pattern.words.push_back({PositionsOf(w["wPoses"], at), PositionsOf(w["qPoses"], at)});
    }
    out.push_back(std::move(pattern));
  }
  return out;
}

std::string WritePatterns(const std::vector<Pattern>& patterns) {
  Json array = Json::array();
  for (const Pattern& p : patterns) {
    Json words = Json::array();
    for (const PatternWord& w : p.words)
      words.push_back({{"wPoses", Positions(w.wPoses)}, {"qPoses", Positions(w.qPoses)}});
    array.push_back({{"Name", p.Name}, {"words", words}});
  }
  // The double braces make an object with one key, not an array of two. The ordered JSON type
  // keeps keys in the order given here.
  return Json{{"array", array}}.dump();
}

// The pointer refers into the caller's vector, so it dies with that vector or when its elements
// move.
const Pattern* FindPattern(const std::vector<Pattern>& patterns, std::string_view name) {
  for (const Pattern& p : patterns) {
    if (p.Name == name) return &p;
  }
  return nullptr;
}

Pattern PatternOf(const Layout& layout, std::string name) {
  Pattern p;
  p.Name = std::move(name);
  for (const Slot& s : layout.slots) {
    PatternWord w;
    w.wPoses = s.cells;
    // Column by column: an area at (3,4) of size 2x2 gives (3,4), (3,5), (4,4), (4,5).
    for (int x = 0; x < s.clueSize.x; ++x) {
      for (int y = 0; y < s.clueSize.y; ++y)
        w.qPoses.push_back({s.clue.x + x, s.clue.y + y});
    }
    p.words.push_back(std::move(w));
  }
  return p;
}

LayoutRules AuthorRules(const Layout& layout) {
  LayoutRules rules;
  rules.minLetterShare = 0;
  rules.tallAreas = true;
  // The limit only rises from its default: a 1x3 area makes it 3, while single cells leave it at
  // 2. Limits not touched here, such as the longest answer, stay in force.
  for (const Slot& s : layout.slots)
    rules.maxClueCells = std::max(rules.maxClueCells, s.clueSize.x * s.clueSize.y);
  return rules;
}

std::optional<Layout> LayoutOf(const Pattern& pattern, Vec2i size, std::string* problems) {
  std::string local;
  std::string& out = problems ? *problems : local;
  out.clear();
  Layout layout;
  layout.size = size;
  // Every cell that is not a letter is taken for a clue cell: one outside every clue area is a fault the
  // check names.
  layout.clue.assign(static_cast<size_t>(size.x * size.y), 1);
  auto inside = [&](Vec2i p) { return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y; };
  for (size_t i = 0; i < pattern.words.size(); ++i) {
    const PatternWord& w = pattern.words[i];
    const std::string at = "word " + std::to_string(i + 1);
    // Guards the code below, which reads the first two cells for the direction and needs a clue
    // cell to replace the box's starting values.
    if (w.wPoses.size() < 2 || w.qPoses.empty()) {
      out += at + " needs two cells or more and a clue area\n";
      continue;
    }
    Slot s;
    s.cells = w.wPoses;
    s.horizontal = w.wPoses[0].y == w.wPoses[1].y;
    const Vec2i step = s.horizontal ? Vec2i{1, 0} : Vec2i{0, 1};
    // Each cell must be exactly one step past the last: (2,5), (3,5), (5,5) fails at the third,
    // where x should be 4. A reversed word fails at its second cell.
    for (size_t k = 1; k < w.wPoses.size(); ++k) {
      if (w.wPoses[k].x != w.wPoses[k - 1].x + step.x || w.wPoses[k].y != w.wPoses[k - 1].y + step.y) {
        out += at + " is not a straight run of cells left to right or top to bottom\n";
        break;
      }
    }
    // Starts inside out so that the first cell sets both corners. Cells (3,4) and (4,5) span a 2x2
    // box of 4 cells but number 2, so they are reported as no rectangle.
    Vec2i lo{1 << 20, 1 << 20}, hi{-1, -1};
    for (const Vec2i& q : w.qPoses) {
      lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
      hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    s.clue = lo;
    s.clueSize = {hi.x - lo.x + 1, hi.y - lo.y + 1};
    if (static_cast<size_t>(s.clueSize.x * s.clueSize.y) != w.qPoses.size())
      out += at + "'s clue area is not a rectangle\n";
    bool on = true;
    for (const Vec2i& p : w.wPoses)
      on = on && inside(p);
    for (const Vec2i& q : w.qPoses)
      on = on && inside(q);
    // Must precede the writes below: on a board 9 wide, x = 9 would land on the first cell of the
    // next row.
    if (!on) {
      out +=
          at + " lies partly off the " + std::to_string(size.x) + "x" + std::to_string(size.y) + " board\n";
      continue;
    }
    for (const Vec2i& p : w.wPoses)
      layout.clue[static_cast<size_t>(p.y * size.x + p.x)] = 0;
    layout.slots.push_back(std::move(s));
  }
  // The full check runs only once every word has been placed, since a skipped word would leave its
  // letters marked as clues.
  if (!out.empty()) return std::nullopt;
  out = CheckLayout(layout, AuthorRules(layout));
  if (!out.empty()) return std::nullopt;
  return layout;
}

}  // namespace strilka::Generator
