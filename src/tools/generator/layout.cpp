/*
 * Builds the pattern of clue and letter cells for a board by simulated annealing, and checks
 * patterns from any source against the layout rules. The grid is one byte per cell, row by row,
 * zero for a letter. Each trial grid is split into runs of letters, the runs are matched to clue
 * cells, leftover clue cells are joined to the areas of the matched ones, and the failures are
 * added up as a cost that the search lowers. The best valid grid then goes through the same
 * splitting and matching to become slots, and a separate check of the finished layout decides
 * whether it is returned.
 */
#include "tools/generator/layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>

#include "gameplay/arrow.h"

namespace strilka::Generator {

namespace {

// A straight stretch of letter cells, going right or down from `start`.
struct Run {
  Vec2i start;
  int length = 0;
  bool horizontal = true;
};

// Does not test the range: a place off the board would give the index of another cell or none, so
// callers ask Inside first where that can happen.
size_t At(Vec2i size, Vec2i p) {
  return static_cast<size_t>(p.y * size.x + p.x);
}

bool Inside(Vec2i size, Vec2i p) {
  return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y;
}

// Lists the runs of the rows first, then those of the columns. `covered`, when given, ends as 0, 1
// or 2 for each letter: the number of runs through it.
std::vector<Run> RunsOf(Vec2i size, const std::vector<uint8_t>& clue, std::vector<uint8_t>* covered) {
  std::vector<Run> runs;
  if (covered) covered->assign(clue.size(), 0);
  for (int pass = 0; pass < 2; ++pass) {
    const bool horizontal = pass == 0;
    const int lines = horizontal ? size.y : size.x, length = horizontal ? size.x : size.y;
    for (int line = 0; line < lines; ++line) {
      int start = -1;
      // Goes one step past the end of the line, where `letter` is false, so that a run touching
      // the edge is closed as well. The `i < length` test comes first to keep that step from
      // reading the grid.
      for (int i = 0; i <= length; ++i) {
        const Vec2i p = horizontal ? Vec2i{i, line} : Vec2i{line, i};
        const bool letter = i < length && !clue[At(size, p)];
        if (letter && start < 0) start = i;
        if (!letter && start >= 0) {
          // A lone letter is no answer in this direction. In a row of letter, letter, clue,
          // letter, the first two make a run and the last is dropped.
          if (i - start >= 2) {
            runs.push_back({horizontal ? Vec2i{start, line} : Vec2i{line, start}, i - start, horizontal});
            if (covered) {
              for (int k = start; k < i; ++k)
                ++(*covered)[At(size, horizontal ? Vec2i{k, line} : Vec2i{line, k})];
            }
          }
          start = -1;
        }
      }
    }
  }
  return runs;
}

// The clue cells that may lead a run: beside its first letter, before it (a straight arrow) or on
// either side across it (a bent one).
std::vector<Vec2i> Leaders(Vec2i size, const std::vector<uint8_t>& clue, const Run& r) {
  // The straight place stands first because the matching tries places in this order. A run with no
  // clue cell in these three places gets an empty list and stays unmatched.
  const Vec2i f = r.start;
  const Vec2i options[3] = {r.horizontal ? Vec2i{f.x - 1, f.y} : Vec2i{f.x, f.y - 1},
                            r.horizontal ? Vec2i{f.x, f.y - 1} : Vec2i{f.x - 1, f.y},
                            r.horizontal ? Vec2i{f.x, f.y + 1} : Vec2i{f.x + 1, f.y}};
  std::vector<Vec2i> out;
  for (const Vec2i& p : options) {
    if (Inside(size, p) && clue[At(size, p)]) out.push_back(p);
  }
  return out;
}

// A maximum matching of the left side to the right one by augmenting paths, each left item trying its
// edges in order; the right item matched to each left one, or -1.
std::vector<int> MaxMatching(const std::vector<std::vector<int>>& edges, size_t rights) {
  // `seen` holds the number of the last round that visited a right item, so it needs no clearing
  // between rounds.
  std::vector<int> rightOf(edges.size(), -1), leftOf(rights, -1), seen(rights, -1);
  std::function<bool(int, int)> augment = [&](int l, int stamp) {
    for (int r : edges[static_cast<size_t>(l)]) {
      if (seen[static_cast<size_t>(r)] == stamp) continue;
      seen[static_cast<size_t>(r)] = stamp;
      // Takes a free right item, or asks its holder to move to another. If item 0 holds the only
      // choice of item 1, item 0 moves to its next free choice and both are matched. The order of
      // edges is thus a preference that a later item can overturn.
      if (leftOf[static_cast<size_t>(r)] < 0 || augment(leftOf[static_cast<size_t>(r)], stamp)) {
        leftOf[static_cast<size_t>(r)] = l;
        rightOf[static_cast<size_t>(l)] = r;
        return true;
      }
    }
    return false;
  };
  // The left index serves as the round's stamp; it is new each time and never equals the starting
  // -1. An item once matched stays matched, though perhaps to another partner.
  for (size_t l = 0; l < edges.size(); ++l)
    augment(static_cast<int>(l), static_cast<int>(l));
  return rightOf;
}

// Runs matched to clue cells, each clue leading one run at most; then the clue cells that lead none
// joined to the areas of those that do: first in pairs, then growing an area while it stays a
// rectangle of at most `maxCells` cells.
struct Area {
  Vec2i min, max;  // corners, inclusive
  Vec2i Size() const { return {max.x - min.x + 1, max.y - min.y + 1}; }
  int Cells() const { return Size().x * Size().y; }
};

// A clue's text runs in lines across its area: an area of more than two cells is never taller than it
// is wide, or the words would not fit across it.
bool AreaShape(Vec2i size, int maxCells, bool tall = false) {
  // With room for six cells, 3 by 2 passes and 2 by 3 does not, unless `tall` is set. 1 by 2
  // passes either way.
  const int cells = size.x * size.y;
  return size.x >= 1 && size.y >= 1 && cells <= maxCells && (tall || cells <= 2 || size.x >= size.y);
}

// `areas` has a place for each cell of the board, but only those of leading cells are filled;
// reach them through `areaOf` or `clueOfRun`.
struct Matching {
  std::vector<int> clueOfRun;  // cell index, -1 unmatched
  std::vector<int> areaOf;     // by cell: the leading cell of the clue area it is in, -1 for none
  std::vector<Area> areas;     // by leading cell
  int matched = 0, spare = 0;  // runs with a clue; clue cells in no area
};

// Works in three steps that depend on their order: lead the runs, pair off spare cells, then grow
// larger areas. What is left unmatched or spare is counted and not refused, so Evaluate can price
// a grid that is only partly right.
Matching Match(Vec2i size, const std::vector<uint8_t>& clue, const std::vector<Run>& runs, int maxCells) {
  std::vector<std::vector<int>> edges(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    for (const Vec2i& p : Leaders(size, clue, runs[r]))
      edges[r].push_back(static_cast<int>(At(size, p)));
  }
  Matching m;
  // Straight arrows first: a run tries the clue before it ahead of the bent ones.
  m.clueOfRun = MaxMatching(edges, clue.size());
  m.areaOf.assign(clue.size(), -1);
  m.areas.assign(clue.size(), {});
  // Each leading clue starts as an area of its own cell; the index gives the column as its
  // remainder by the width and the row as its quotient.
  for (int c : m.clueOfRun) {
    if (c < 0) continue;
    m.areaOf[static_cast<size_t>(c)] = c;
    m.areas[static_cast<size_t>(c)] = {{c % size.x, c / size.x}, {c % size.x, c / size.x}};
    ++m.matched;
  }
  const Vec2i steps[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  // Reads `areaOf` as it stands at the moment of the call, so a cell stops being spare as soon as
  // it joins an area.
  auto spare = [&](Vec2i p) { return Inside(size, p) && clue[At(size, p)] && m.areaOf[At(size, p)] < 0; };
  if (maxCells >= 2) {
    std::vector<int> spares;
    std::vector<std::vector<int>> near;
    // The neighbours are gathered before anything is joined. At this point each area is a single
    // cell, so a neighbour's own index is also the index of its area.
    for (int y = 0; y < size.y; ++y) {
      for (int x = 0; x < size.x; ++x) {
        if (!spare({x, y})) continue;
        spares.push_back(static_cast<int>(At(size, {x, y})));
        near.emplace_back();
        for (const Vec2i& d : steps) {
          const Vec2i p{x + d.x, y + d.y};
          if (Inside(size, p) && m.areaOf[At(size, p)] >= 0)
            near.back().push_back(static_cast<int>(At(size, p)));
        }
      }
    }
    // A matching joins more cells than taking the first neighbour would: a spare cell with one
    // possible partner can make another give way. Each leading cell gains one cell at most, so the
    // result is always a pair side by side or one above the other.
    const std::vector<int> joined = MaxMatching(near, clue.size());
    for (size_t i = 0; i < spares.size(); ++i) {
      if (joined[i] < 0) continue;
      const int c = joined[i], j = spares[i];
      m.areaOf[static_cast<size_t>(j)] = c;
      Area& a = m.areas[static_cast<size_t>(c)];
      a.min = {std::min(a.min.x, j % size.x), std::min(a.min.y, j / size.x)};
      a.max = {std::max(a.max.x, j % size.x), std::max(a.max.y, j / size.x)};
    }
  }
  // Larger areas: a spare cell joins the smallest neighbouring area whose rectangle it extends over
  // spare cells only.
  for (bool grown = maxCells > 2; grown;) {
    // Scans the board until a whole pass joins nothing. Each join uses up at least one spare cell,
    // so this ends.
    grown = false;
    for (int y = 0; y < size.y; ++y) {
      for (int x = 0; x < size.x; ++x) {
        if (!spare({x, y})) continue;
        int best = -1;
        Area bestArea;
        for (const Vec2i& d : steps) {
          const Vec2i q{x + d.x, y + d.y};
          if (!Inside(size, q) || m.areaOf[At(size, q)] < 0) continue;
          const int c = m.areaOf[At(size, q)];
          const Area& a = m.areas[static_cast<size_t>(c)];
          // The smallest rectangle that holds the area and the new cell. It may take in further
          // cells, which the test below has to allow.
          const Area wider{{std::min(a.min.x, x), std::min(a.min.y, y)},
                           {std::max(a.max.x, x), std::max(a.max.y, y)}};
          // Preferring the smallest area spreads the spare cells out; at equal size the first
          // direction tried wins. With a limit of 3, an area of 2 by 1 can grow to 3 by 1 but not
          // to 2 by 2.
          if (!AreaShape(wider.Size(), maxCells) ||
              (best >= 0 && a.Cells() >= m.areas[static_cast<size_t>(best)].Cells()))
            continue;
          // The rectangle may hold only this area's cells and spare ones. A 2 by 1 area grows to 2
          // by 2 when both cells beside it are spare, and then takes both at once; a letter or
          // another area there stops it.
          bool free = true;
          for (int v = wider.min.y; free && v <= wider.max.y; ++v) {
            for (int u = wider.min.x; free && u <= wider.max.x; ++u)
              free = m.areaOf[At(size, {u, v})] == c || spare({u, v});
          }
          if (free) {
            best = c;
            bestArea = wider;
          }
        }
        if (best < 0) continue;
        for (int v = bestArea.min.y; v <= bestArea.max.y; ++v) {
          for (int u = bestArea.min.x; u <= bestArea.max.x; ++u)
            m.areaOf[At(size, {u, v})] = best;
        }
        m.areas[static_cast<size_t>(best)] = bestArea;
        grown = true;
      }
    }
  }
  // Counted last, since the joins above change which cells are spare.
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x)
      m.spare += spare({x, y}) ? 1 : 0;
  }
  return m;
}

struct Cost {
  double value = 0;
  bool valid = false;
};

// The price is graded and does not merely say yes or no, so the search can tell a grid with one
// fault from a grid with ten and work its way down.
Cost Evaluate(Vec2i size, const std::vector<uint8_t>& clue, const LayoutRules& rules) {
  std::vector<uint8_t> covered;
  const std::vector<Run> runs = RunsOf(size, clue, &covered);
  int isolated = 0, letters = 0;
  // A letter that lies in no run belongs to no answer.
  for (size_t i = 0; i < clue.size(); ++i) {
    if (!clue[i]) {
      ++letters;
      isolated += covered[i] == 0;
    }
  }
  // `past` adds up the letters beyond the long length, so one very long answer costs more than one
  // just over it. For threes, a share of 0.25 over 22 runs allows 5 (5.5 rounded down), and 7 of
  // them count as 2 too many.
  int tooLong = 0, two = 0, past = 0, three = 0;
  for (const Run& r : runs) {
    tooLong += r.length > rules.maxLength;
    two += r.length == 2;
    three += r.length == 3;
    past += std::max(0, r.length - rules.longLength);
  }
  // Three-letter answers past their share: the fill's easy way out, and the dullest clues.
  const int threes = std::max(
      0, three - static_cast<int>(std::floor(rules.maxThreeShare * static_cast<double>(runs.size()))));
  const Matching m = Match(size, clue, runs, rules.maxClueCells);
  // Adds runs without a clue, clue cells without an area and answers over the limit. With 30 runs,
  // 28 matched, 3 spare cells and a limit of 28 this is 2 + 3 + 2 = 7.
  const int deficit = static_cast<int>(runs.size()) - m.matched + m.spare +
                      std::max(0, static_cast<int>(runs.size()) - rules.maxAnswers);
  // Rounded up, because the share is a minimum: 0.6 of 99 cells is 59.4 and asks for 60 letters.
  const int needed = static_cast<int>(std::ceil(rules.minLetterShare * static_cast<double>(clue.size())));
  const int short_ = std::max(0, needed - letters);
  Cost c;
  // Broken rules cost 10 or 5 each. The two weighted terms are only preferences: they make one
  // valid grid better than another but do not enter `valid` below.
  c.value = 10.0 * (isolated + tooLong + deficit) + 5.0 * (short_ + threes) + rules.twoLetterWeight * two +
            rules.longWeight * past;
  c.valid = isolated == 0 && tooLong == 0 && deficit == 0 && short_ == 0 && threes == 0;
  return c;
}

}  // namespace

double Layout::LetterShare() const {
  // An empty grid would divide zero by zero.
  if (clue.empty()) return 0;
  return static_cast<double>(std::count(clue.begin(), clue.end(), 0)) / static_cast<double>(clue.size());
}

// Gives nothing unless each run has a clue and no clue cell is left over. Past that test
// `clueOfRun` holds no -1 and can be used as an index.
std::optional<std::vector<Slot>> SlotsOf(Vec2i size, const std::vector<uint8_t>& clue, int maxClueCells) {
  const std::vector<Run> runs = RunsOf(size, clue, nullptr);
  const Matching m = Match(size, clue, runs, maxClueCells);
  if (m.matched != static_cast<int>(runs.size()) || m.spare != 0) return std::nullopt;
  std::vector<Slot> slots;
  for (size_t r = 0; r < runs.size(); ++r) {
    Slot s;
    s.horizontal = runs[r].horizontal;
    const int c = m.clueOfRun[r];
    const Area& a = m.areas[static_cast<size_t>(c)];
    s.clue = a.min;
    s.clueSize = {a.max.x - a.min.x + 1, a.max.y - a.min.y + 1};
    for (int k = 0; k < runs[r].length; ++k)
      s.cells.push_back(s.horizontal ? Vec2i{runs[r].start.x + k, runs[r].start.y}
                                     : Vec2i{runs[r].start.x, runs[r].start.y + k});
    slots.push_back(std::move(s));
  }
  // In reading order of their clues, as an author would list them.
  std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) {
    return a.clue.y != b.clue.y ? a.clue.y < b.clue.y : a.clue.x < b.clue.x;
  });
  return slots;
}

// Gives nothing for a board under 3 cells either way, or when 40 attempts find no layout that
// passes. The caller must be ready for that and try another seed.
std::optional<Layout> MakeLayout(Vec2i size, uint64_t seed, const LayoutRules& rules) {
  if (size.x < 3 || size.y < 3) return std::nullopt;
  // One generator serves all attempts, so each goes on from where the last stopped and starts from
  // a different grid.
  std::mt19937_64 random(seed);
  const size_t cells = static_cast<size_t>(size.x * size.y);
  for (int attempt = 0; attempt < 40; ++attempt) {
    // The usual frame: clues along the top row and the left column, every other cell; a few inside.
    std::vector<uint8_t> clue(cells, 0);
    for (int x = 0; x < size.x; x += 2)
      clue[At(size, {x, 0})] = 1;
    for (int y = 0; y < size.y; y += 2)
      clue[At(size, {0, y})] = 1;
    std::uniform_real_distribution<double> unit(0, 1);
    // The fewer letters are asked for, the more clues it starts with: a minimum share of 0.7 gives
    // 0.2, while 0.8 would give 0.1 and is raised to 0.15.
    const double density = std::max(0.15, 0.9 - rules.minLetterShare);
    for (int y = 1; y < size.y; ++y) {
      for (int x = 1; x < size.x; ++x) {
        if (unit(random) < density) clue[At(size, {x, y})] = 1;
      }
    }
    Cost cost = Evaluate(size, clue, rules);
    // The walk may leave a valid grid for a worse one: the best valid grid it met is the answer.
    std::vector<uint8_t> best;
    double bestValue = 0;
    auto keep = [&] {
      if (cost.valid && (best.empty() || cost.value < bestValue)) {
        best = clue;
        bestValue = cost.value;
      }
    };
    keep();
    std::uniform_int_distribution<size_t> pick(0, cells - 1);
    const int steps = 30000;
    for (int step = 0; step < steps && !(cost.valid && cost.value < 1e-9); ++step) {
      // Falls from 2.05 to about 0.05 and never reaches zero, which would break the division
      // below. A rise of 1 in cost is taken about 61 times in 100 at the start and almost never at
      // the end.
      const double temperature = 2.0 * (1.0 - static_cast<double>(step) / steps) + 0.05;
      const size_t i = pick(random);
      // Turns a clue into a letter or back; the same operation undoes it when the step is refused.
      // The whole grid is priced again, as one cell can change runs, matching and areas together.
      clue[i] ^= 1;
      const Cost next = Evaluate(size, clue, rules);
      if (next.value <= cost.value || unit(random) < std::exp((cost.value - next.value) / temperature)) {
        cost = next;
        // Called after `cost` has taken the new value, since it reads `cost` and `clue` together.
        keep();
      } else {
        clue[i] ^= 1;
      }
      // A valid layout without two-letter or long answers is as good as the search gets.
      if (cost.valid && cost.value < 1e-9) break;
    }
    // The walk met no valid grid, so the next attempt starts afresh.
    if (best.empty()) continue;
    clue = std::move(best);
    // Must come before the layout is built, which moves `clue` away.
    auto slots = SlotsOf(size, clue, rules.maxClueCells);
    if (!slots) continue;
    Layout layout{size, std::move(clue), std::move(*slots)};
    // Also tests the arrows, which the cost of the search does not look at, so a grid of valid
    // cost can still be refused here.
    if (CheckLayout(layout, rules).empty()) return layout;
  }
  return std::nullopt;
}

// Takes the slots as given and does not derive them, so it also serves layouts drawn by hand.
// Problems are gathered, one a line, so that an author sees them together.
std::string CheckLayout(const Layout& layout, const LayoutRules& rules) {
  std::ostringstream problems;
  const Vec2i size = layout.size;
  // Returns at once, because the loops below index the grid by the board's size.
  if (layout.clue.size() != static_cast<size_t>(size.x * size.y))
    return "the grid does not have the board's size\n";
  std::vector<int> inSlots(layout.clue.size(), 0), leads(layout.clue.size(), 0);
  auto name = [](Vec2i p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; };
  for (const Slot& s : layout.slots) {
    if (s.cells.size() < 2) problems << "an answer at " << name(s.clue) << " has fewer than 2 letters\n";
    if (static_cast<int>(s.cells.size()) > rules.maxLength)
      problems << "the answer of " << name(s.clue) << " is longer than " << rules.maxLength << "\n";
    // Tall areas pass only if the rules allow them; Match itself never makes one of more than two
    // cells. The loop then asks that each cell be on the board and a clue.
    bool area = AreaShape(s.clueSize, rules.maxClueCells, rules.tallAreas);
    for (int y = 0; area && y < s.clueSize.y; ++y) {
      for (int x = 0; area && x < s.clueSize.x; ++x)
        area = Inside(size, {s.clue.x + x, s.clue.y + y}) && layout.IsClue({s.clue.x + x, s.clue.y + y});
    }
    if (!area) {
      problems << "the clue " << name(s.clue) << " is not an area of 1 to " << rules.maxClueCells
               << " clue cells, none taller than wide past 2\n";
      // Such an area may reach off the board, so its cells must not be counted below. Its answer
      // is not counted either, and its letters may then be reported again as lying in too few
      // answers.
      continue;
    }
    for (int y = 0; y < s.clueSize.y; ++y) {
      for (int x = 0; x < s.clueSize.x; ++x)
        ++leads[At(size, {s.clue.x + x, s.clue.y + y})];
    }
    std::vector<Letter> letters;
    for (const Vec2i& p : s.cells) {
      if (!Inside(size, p) || layout.IsClue(p)) {
        problems << "the answer of " << name(s.clue) << " runs over " << name(p) << ", not a letter cell\n";
        continue;
      }
      ++inSlots[At(size, p)];
      // There is no fill yet, so a dot stands for each letter.
      letters.emplace_back(p, u'.');
    }
    const auto arrow = PlaceArrow(Question(s.clue, s.clueSize, Question::Type::Text, ""), letters, 100, 2, 8);
    if (!arrow || arrow->target != 0)
      problems << "the arrow of " << name(s.clue) << " does not point into its answer's first letter\n";
  }
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      const size_t i = At(size, {x, y});
      // Zero means a clue cell that serves no answer, two or more that areas overlap.
      if (layout.clue[i] && leads[i] != 1)
        problems << "the clue cell " << name({x, y}) << " is in " << leads[i] << " clue areas, not 1\n";
      // A letter belongs to one answer, or to two where they cross.
      if (!layout.clue[i] && (inSlots[i] < 1 || inSlots[i] > 2))
        problems << "the letter " << name({x, y}) << " is in " << inSlots[i] << " answers\n";
    }
  }
  // Every run of two or more letters is an answer.
  const std::vector<Run> runs = RunsOf(size, layout.clue, nullptr);
  const auto threes = std::count_if(layout.slots.begin(), layout.slots.end(),
                                    [](const Slot& s) { return s.cells.size() == 3; });
  // The small margin keeps a count exactly at the limit from failing through rounding; the letter
  // share below has one for the same reason.
  if (static_cast<double>(threes) > rules.maxThreeShare * static_cast<double>(layout.slots.size()) + 1e-9)
    problems << threes << " of " << layout.slots.size() << " answers have three letters\n";
  if (static_cast<int>(layout.slots.size()) > rules.maxAnswers)
    problems << layout.slots.size() << " answers; the board holds " << rules.maxAnswers << "\n";
  // Catches a run that no slot covers although each of its letters lies in a crossing answer,
  // which the count per letter above lets through.
  if (runs.size() != layout.slots.size())
    problems << runs.size() << " runs of letters but " << layout.slots.size() << " answers\n";
  if (layout.LetterShare() + 1e-9 < rules.minLetterShare)
    problems << "letters are " << static_cast<int>(layout.LetterShare() * 100) << " % of the cells\n";
  return problems.str();
}

// Writes one line of text for each row, the last one included, with # for a clue cell and a dot
// for a letter.
std::string DrawLayout(const Layout& layout) {
  std::string out;
  for (int y = 0; y < layout.size.y; ++y) {
    for (int x = 0; x < layout.size.x; ++x)
      out += layout.IsClue({x, y}) ? '#' : '.';
    out += '\n';
  }
  return out;
}

}  // namespace strilka::Generator
