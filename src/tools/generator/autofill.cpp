#include "tools/generator/autofill.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace strilka::Generator {

namespace {

using Clock = std::chrono::steady_clock;
using Bits = std::vector<uint64_t>;
constexpr int kMaxLetters = 64;   // a cell's possible letters are one 64-bit set
constexpr size_t kMaxSlots = 64;  // the choices to blame for a dead end are one 64-bit set of slots
// Past this many words left to each crossing a word counts as leaving them room enough: the random
// order and the words' weights decide among those.
constexpr int kRoomCap = 8;

uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

uint64_t Bit(size_t slot) {
  return uint64_t{1} << slot;
}

// The words of one length that may be answers, and by position and letter the set of those that have it.
struct Words {
  size_t n = 0, count = 0, blocks = 0;
  std::vector<std::u16string> text;  // lower case
  std::vector<uint8_t> letters;      // n letter numbers a word
  std::vector<Bits> at;              // by position * kMaxLetters + letter; empty: no word has it there
  std::vector<uint8_t> preferred;
  std::vector<double> weight;
  const Bits* At(size_t pos, int letter) const {
    const Bits& b = at[pos * kMaxLetters + static_cast<size_t>(letter)];
    return b.empty() ? nullptr : &b;
  }
  uint8_t Letter(size_t word, size_t pos) const { return letters[word * n + pos]; }
};

struct Crossing {
  int other = -1;  // the slot across this position, or none
  int otherAt = 0;
};

struct SlotInfo {
  size_t n = 0;
  std::vector<size_t> cells;
  std::vector<Crossing> cross;  // by position
  std::vector<int> sameLength;  // the other slots of its length: no word twice
};

// What every attempt reads and none changes: built once a fill.
struct Board {
  std::vector<Words> lengths;
  std::vector<SlotInfo> slots;
  std::vector<std::vector<std::pair<int, int>>> cellSlots;  // by cell: the slots through it, and where
  std::vector<Bits> start;                                  // by slot: the words it may take at all
  uint64_t allLetters = 0;
};

class Search {
 public:
  enum class Outcome { filled, exhausted, stopped };

  Search(const Board& board, const std::atomic<bool>& stop, const std::atomic<bool>* cancel,
         Clock::time_point deadline, int breadth)
      : b_(board), stop_(stop), cancel_(cancel), deadline_(deadline), breadth_(std::max(1, breadth)) {}

  // One attempt from the start, the words of equal standing in an order drawn from `seed`; `exhausted`
  // when every way was tried (no fill exists).
  Outcome Run(uint64_t seed, long long budget) {
    if (Clock::now() > deadline_ || Stopped()) return Outcome::stopped;
    const size_t slots = b_.slots.size();
    live_ = b_.start;
    count_.assign(slots, 0);
    for (size_t s = 0; s < slots; ++s)
      count_[s] = Count(live_[s]);
    chosen_.assign(slots, -1);
    if (failures_.size() != slots) failures_.assign(slots, 1);
    by_.assign(slots, 0);
    stamp_.assign(slots, 0);
    cell_.assign(b_.cellSlots.size(), b_.allLetters);
    cellBy_.assign(b_.cellSlots.size(), 0);
    queued_.assign(slots, 0);
    queue_.clear();
    order_.resize(slots + 1);  // one list a depth, never moved while the search reads it
    trail_.clear();
    arena_.clear();
    serial_ = 1;
    budget_ = nodes_ + budget;
    outOfBudget_ = false;
    keys_.assign(b_.lengths.size(), {});
    for (size_t n = 0; n < b_.lengths.size(); ++n) {
      const Words& w = b_.lengths[n];
      keys_[n].resize(w.count);
      for (size_t i = 0; i < w.count; ++i) {
        // A weighted draw: the heavier a word, the nearer to 0 its key falls; the preferred ones ahead.
        const double u = (static_cast<double>(Mix(seed ^ (uint64_t{n} << 48) ^ i) >> 11) + 1) * 0x1p-53;
        keys_[n][i] = std::log(u) / w.weight[i] - (w.preferred[i] ? 0 : 1e12);
      }
    }
    uint64_t why = 0;
    for (size_t s = 0; s < slots; ++s) {
      if (count_[s] == 0) return Outcome::exhausted;
      Enqueue(static_cast<int>(s));
    }
    if (!Propagate(why)) return Outcome::exhausted;
    const bool filled = Solve(why, 0);
    if (filled) return Outcome::filled;
    return outOfBudget_ || Stopped() ? Outcome::stopped : Outcome::exhausted;
  }

  std::vector<std::u16string> Answers() const {
    std::vector<std::u16string> out;
    for (size_t s = 0; s < chosen_.size(); ++s)
      out.push_back(b_.lengths[b_.slots[s].n].text[static_cast<size_t>(chosen_[s])]);
    return out;
  }
  long long Nodes() const { return nodes_; }

 private:
  struct Saved {
    bool cell;
    size_t index;
    uint64_t value, by;  // a cell's letters and blame, or a slot's count and blame
    size_t at;           // a slot's words in the arena
  };

  static int Count(const Bits& bits) {
    int n = 0;
    for (uint64_t v : bits)
      n += std::popcount(v);
    return n;
  }

  bool Stopped() const {
    return stop_.load(std::memory_order_relaxed) || (cancel_ && cancel_->load(std::memory_order_relaxed));
  }

  void SaveSlot(size_t s) {
    if (stamp_[s] == serial_) return;
    stamp_[s] = serial_;
    trail_.push_back({false, s, static_cast<uint64_t>(count_[s]), by_[s], arena_.size()});
    arena_.insert(arena_.end(), live_[s].begin(), live_[s].end());
  }

  void SaveCell(size_t c) { trail_.push_back({true, c, cell_[c], cellBy_[c], 0}); }

  void Undo(size_t mark) {
    while (trail_.size() > mark) {
      const Saved& t = trail_.back();
      if (t.cell) {
        cell_[t.index] = t.value;
        cellBy_[t.index] = t.by;
      } else {
        std::copy(arena_.begin() + static_cast<std::ptrdiff_t>(t.at),
                  arena_.begin() + static_cast<std::ptrdiff_t>(t.at + live_[t.index].size()),
                  live_[t.index].begin());
        arena_.resize(t.at);
        count_[t.index] = static_cast<int>(t.value);
        by_[t.index] = t.by;
      }
      trail_.pop_back();
    }
    ++serial_;
  }

  void Enqueue(int s) {
    if (!queued_[static_cast<size_t>(s)]) {
      queued_[static_cast<size_t>(s)] = 1;
      queue_.push_back(s);
    }
  }

  // Keeps in slot `s` only the words whose letter at `pos` is in `keep`; whether any went.
  bool Filter(size_t s, size_t pos, uint64_t keep, uint64_t removed) {
    const Words& w = b_.lengths[b_.slots[s].n];
    Bits& live = live_[s];
    SaveSlot(s);
    if (std::popcount(keep) == 1) {
      const Bits* only = w.At(pos, std::countr_zero(keep));
      for (size_t k = 0; k < live.size(); ++k)
        live[k] &= only ? (*only)[k] : 0;
    } else {
      for (uint64_t r = removed; r; r &= r - 1) {
        if (const Bits* gone = w.At(pos, std::countr_zero(r))) {
          for (size_t k = 0; k < live.size(); ++k)
            live[k] &= ~(*gone)[k];
        }
      }
    }
    const int before = count_[s];
    count_[s] = Count(live);
    return count_[s] != before;
  }

  // Narrows a cell's letters to `mask` for `reason` and the open slots through it with them.
  bool Narrow(size_t c, uint64_t mask, uint64_t reason, int from, uint64_t& why) {
    const uint64_t removed = cell_[c] & ~mask;
    if (!removed) return true;
    SaveCell(c);
    cell_[c] &= mask;
    cellBy_[c] |= reason;
    if (!cell_[c]) {
      why = cellBy_[c];
      for (const auto& [o, pos] : b_.cellSlots[c])
        failures_[static_cast<size_t>(o)] += 1;
      return false;
    }
    for (const auto& [o, pos] : b_.cellSlots[c]) {
      const size_t so = static_cast<size_t>(o);
      if (o == from || chosen_[so] >= 0) continue;
      if (!Filter(so, static_cast<size_t>(pos), cell_[c], removed)) continue;
      by_[so] |= cellBy_[c];
      if (count_[so] == 0) {
        why = by_[so];
        failures_[so] += 1;
        return false;
      }
      Enqueue(o);
    }
    return true;
  }

  // The letters slot `s`'s words still allow at its open crossings narrow those cells.
  bool Revise(size_t s, uint64_t& why) {
    const SlotInfo& si = b_.slots[s];
    const Words& w = b_.lengths[si.n];
    uint64_t allowed[64] = {};
    bool any = false;
    for (size_t k = 0; k < si.n; ++k)
      any |= si.cross[k].other >= 0 && chosen_[static_cast<size_t>(si.cross[k].other)] < 0;
    if (!any) return true;
    const Bits& live = live_[s];
    if (static_cast<size_t>(count_[s]) <= 4 * w.blocks) {
      for (size_t k = 0; k < live.size(); ++k) {
        for (uint64_t v = live[k]; v; v &= v - 1) {
          const size_t word = k * 64 + static_cast<size_t>(std::countr_zero(v));
          for (size_t p = 0; p < si.n; ++p)
            allowed[p] |= Bit(w.Letter(word, p));
        }
      }
    } else {
      for (size_t p = 0; p < si.n; ++p) {
        if (si.cross[p].other < 0) continue;
        for (uint64_t m = cell_[si.cells[p]]; m; m &= m - 1) {
          const int letter = std::countr_zero(m);
          const Bits* with = w.At(p, letter);
          if (!with) continue;
          for (size_t k = 0; k < live.size(); ++k) {
            if (live[k] & (*with)[k]) {
              allowed[p] |= Bit(static_cast<size_t>(letter));
              break;
            }
          }
        }
      }
    }
    for (size_t p = 0; p < si.n; ++p) {
      const Crossing& x = si.cross[p];
      if (x.other < 0 || chosen_[static_cast<size_t>(x.other)] >= 0) continue;
      if (!Narrow(si.cells[p], allowed[p], by_[s], static_cast<int>(s), why)) return false;
    }
    return true;
  }

  bool Propagate(uint64_t& why) {
    bool ok = true;
    while (!queue_.empty()) {
      const int s = queue_.back();
      queue_.pop_back();
      queued_[static_cast<size_t>(s)] = 0;
      if (ok && chosen_[static_cast<size_t>(s)] < 0) ok = Revise(static_cast<size_t>(s), why);
    }
    return ok;
  }

  // Puts word `w` in slot `s` and narrows the rest to agree; on a dead end, `why` holds the slots whose
  // choices led to it.
  bool Assign(size_t s, uint32_t w, uint64_t& why) {
    const SlotInfo& si = b_.slots[s];
    const Words& words = b_.lengths[si.n];
    chosen_[s] = static_cast<int>(w);
    bool ok = true;
    for (size_t k = 0; ok && k < si.n; ++k)
      ok = Narrow(si.cells[k], Bit(words.Letter(w, k)), Bit(s), static_cast<int>(s), why);
    for (size_t i = 0; ok && i < si.sameLength.size(); ++i) {
      const size_t o = static_cast<size_t>(si.sameLength[i]);
      if (chosen_[o] >= 0 || !(live_[o][w / 64] & Bit(w % 64))) continue;
      SaveSlot(o);
      live_[o][w / 64] &= ~Bit(w % 64);
      by_[o] |= Bit(s);
      if (--count_[o] == 0) {
        why = by_[o];
        failures_[o] += 1;
        ok = false;
      }
      Enqueue(static_cast<int>(o));
    }
    if (!ok) {
      for (int q : queue_)
        queued_[static_cast<size_t>(q)] = 0;
      queue_.clear();
      return false;
    }
    return Propagate(why);
  }

  // How many words the crossings of `s` keep when it takes `w`: the fewest over them.
  int Room(size_t s, uint32_t w) const {
    const SlotInfo& si = b_.slots[s];
    const Words& words = b_.lengths[si.n];
    int room = INT_MAX;
    for (size_t p = 0; p < si.n && room > 0; ++p) {
      const Crossing& x = si.cross[p];
      if (x.other < 0 || chosen_[static_cast<size_t>(x.other)] >= 0) continue;
      const size_t o = static_cast<size_t>(x.other);
      const Bits* with = b_.lengths[b_.slots[o].n].At(static_cast<size_t>(x.otherAt), words.Letter(w, p));
      int n = 0;
      for (size_t k = 0; with && k < live_[o].size(); ++k)
        n += std::popcount(live_[o][k] & (*with)[k]);
      room = std::min(room, n);
    }
    return room;
  }

  // The words of slot `s` in the order they are tried: the best few by the room they leave, the rest
  // by their drawn keys.
  void Order(size_t s, std::vector<uint32_t>& out) const {
    out.clear();
    const Bits& live = live_[s];
    for (size_t k = 0; k < live.size(); ++k) {
      for (uint64_t v = live[k]; v; v &= v - 1)
        out.push_back(static_cast<uint32_t>(k * 64 + static_cast<size_t>(std::countr_zero(v))));
    }
    const std::vector<double>& key = keys_[b_.slots[s].n];
    auto better = [&key](uint32_t a, uint32_t b) { return key[a] > key[b]; };
    std::sort(out.begin(), out.end(), better);
    const size_t head = std::min(out.size(), static_cast<size_t>(breadth_));
    // The room a word leaves, past a little, counts for less than its weight.
    const std::vector<double>& weight = b_.lengths[b_.slots[s].n].weight;
    std::vector<std::pair<double, uint32_t>> ranked;
    for (size_t i = 0; i < head; ++i)
      ranked.push_back({std::min(Room(s, out[i]), kRoomCap) * weight[out[i]], out[i]});
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < head; ++i)
      out[i] = ranked[i].second;
  }

  bool Solve(uint64_t& conflict, size_t depth) {
    // The slot with the fewest words for the dead ends it has been in (this attempt and those before):
    // the hard part of a board comes first once it shows.
    int best = -1;
    double bestScore = 0;
    for (size_t s = 0; s < chosen_.size(); ++s) {
      if (chosen_[s] >= 0) continue;
      const double score = count_[s] / failures_[s];
      if (best < 0 || score < bestScore ||
          (score == bestScore && b_.slots[s].n > b_.slots[static_cast<size_t>(best)].n)) {
        best = static_cast<int>(s);
        bestScore = score;
      }
    }
    if (best < 0) return true;
    const size_t s = static_cast<size_t>(best);
    std::vector<uint32_t>& order = order_[depth];
    Order(s, order);
    uint64_t blame = by_[s];  // what narrowed this slot's words to these
    for (uint32_t w : order) {
      if (++nodes_ > budget_) outOfBudget_ = true;
      if ((nodes_ & 63) == 0 && (Clock::now() > deadline_ || Stopped())) outOfBudget_ = true;
      if (outOfBudget_) break;
      const size_t mark = trail_.size();
      ++serial_;
      uint64_t why = 0;
      if (Assign(s, w, why)) {
        if (Solve(why, depth + 1)) return true;
        if (outOfBudget_) {
          Undo(mark);
          chosen_[s] = -1;
          break;
        }
        if (!(why & Bit(s))) {
          // This choice is not to blame for what failed below: jump past it.
          Undo(mark);
          chosen_[s] = -1;
          conflict = why;
          return false;
        }
      }
      blame |= why & ~Bit(s);
      Undo(mark);
      chosen_[s] = -1;
    }
    conflict = blame;
    return false;
  }

  const Board& b_;
  const std::atomic<bool>& stop_;
  const std::atomic<bool>* cancel_;
  Clock::time_point deadline_;
  int breadth_;
  long long nodes_ = 0, budget_ = 0;
  bool outOfBudget_ = false;
  std::vector<Bits> live_;
  std::vector<int> count_, chosen_;
  std::vector<uint64_t> by_, cell_, cellBy_, stamp_;
  std::vector<double> failures_;  // by slot: 1 + the dead ends it was the one left without words
  uint64_t serial_ = 1;
  std::vector<uint8_t> queued_;
  std::vector<int> queue_;
  std::vector<Saved> trail_;
  std::vector<uint64_t> arena_;
  std::vector<std::vector<double>> keys_;
  std::vector<std::vector<uint32_t>> order_;
};

// The board's words and slots; false when the layout cannot be filled from them at all.
bool BuildBoard(const Layout& layout, const WordFind& find, const FillOptions& o, Board& b) {
  auto [ok, data] = find.TryGetWData(o.filter.language);
  if (!ok || !data->loaded) return false;
  const size_t cellsCount = static_cast<size_t>(std::max(0, layout.size.x) * std::max(0, layout.size.y));
  if (layout.slots.empty() || layout.slots.size() > kMaxSlots) return false;
  if (!o.letters.empty() && o.letters.size() != cellsCount) return false;
  const Buckets& list = data->GetWords(o.filter.type);
  const WordFilter& f = o.filter;
  std::unordered_map<char16_t, int> ids;
  std::unordered_set<std::u16string> seen;
  b.lengths.assign(list.size(), {});
  for (size_t n = 2; n < list.size(); ++n) {
    Words& words = b.lengths[n];
    words.n = n;
    for (const std::u16string& w : list[n]) {
      const int used = find.UsedTimes(w, f);
      if (f.wasUsed.y < 100 && (used < f.wasUsed.x || used > f.wasUsed.y)) continue;
      if (o.allowed && !o.allowed(w)) continue;
      std::u16string lower = Lower(w);
      if (lower.size() != n || seen.count(lower)) continue;
      const size_t from = words.letters.size();
      bool fits = true;
      for (char16_t c : lower) {
        auto it = ids.find(c);
        if (it == ids.end()) {
          if (ids.size() >= kMaxLetters) {
            fits = false;
            break;
          }
          it = ids.emplace(c, static_cast<int>(ids.size())).first;
        }
        words.letters.push_back(static_cast<uint8_t>(it->second));
      }
      if (!fits) {
        words.letters.resize(from);
        continue;
      }
      seen.insert(lower);
      words.preferred.push_back(o.preferred && o.preferred(w) ? 1 : 0);
      double weight = o.weight ? o.weight(w) : 1;
      if (!(weight > 1e-6)) weight = 1e-6;  // also NaN
      words.weight.push_back(std::min(weight, 1e6) / (1 + std::max(0, used)));
      words.text.push_back(std::move(lower));
    }
    words.count = words.text.size();
    words.blocks = (words.count + 63) / 64;
    words.at.assign(n * kMaxLetters, {});
    for (size_t i = 0; i < words.count; ++i) {
      for (size_t p = 0; p < n; ++p) {
        Bits& bits = words.at[p * kMaxLetters + words.Letter(i, p)];
        if (bits.empty()) bits.assign(words.blocks, 0);
        bits[i / 64] |= Bit(i % 64);
      }
    }
  }
  b.allLetters = ids.size() >= 64 ? ~uint64_t{0} : (uint64_t{1} << ids.size()) - 1;

  b.cellSlots.assign(cellsCount, {});
  b.slots.assign(layout.slots.size(), {});
  std::map<size_t, std::vector<int>> byLength;
  for (size_t s = 0; s < layout.slots.size(); ++s) {
    SlotInfo& si = b.slots[s];
    si.n = layout.slots[s].cells.size();
    if (si.n < 2 || si.n >= b.lengths.size() || b.lengths[si.n].count == 0) return false;
    for (size_t k = 0; k < si.n; ++k) {
      const Vec2i p = layout.slots[s].cells[k];
      if (p.x < 0 || p.y < 0 || p.x >= layout.size.x || p.y >= layout.size.y) return false;
      const size_t c = static_cast<size_t>(p.y * layout.size.x + p.x);
      si.cells.push_back(c);
      b.cellSlots[c].push_back({static_cast<int>(s), static_cast<int>(k)});
      if (b.cellSlots[c].size() > 2) return false;  // a letter is in one answer or two
    }
    byLength[si.n].push_back(static_cast<int>(s));
  }
  for (size_t s = 0; s < b.slots.size(); ++s) {
    SlotInfo& si = b.slots[s];
    si.cross.assign(si.n, {});
    for (size_t k = 0; k < si.n; ++k) {
      for (const auto& [other, at] : b.cellSlots[si.cells[k]]) {
        if (other != static_cast<int>(s)) si.cross[k] = {other, at};
      }
    }
    for (int other : byLength[si.n]) {
      if (other != static_cast<int>(s)) si.sameLength.push_back(other);
    }
  }

  // Each slot's words: those of its length its clue area allows and that keep the letters set.
  std::map<std::tuple<size_t, int, int>, Bits> areas;
  b.start.assign(b.slots.size(), {});
  for (size_t s = 0; s < b.slots.size(); ++s) {
    const Slot& slot = layout.slots[s];
    const Words& words = b.lengths[b.slots[s].n];
    auto [it, fresh] = areas.try_emplace({words.n, slot.clueSize.x, slot.clueSize.y});
    if (fresh) {
      it->second.assign(words.blocks, 0);
      for (size_t i = 0; i < words.count; ++i) {
        if (!o.allowedIn || o.allowedIn(slot, words.text[i])) it->second[i / 64] |= Bit(i % 64);
      }
    }
    Bits live = it->second;
    for (size_t k = 0; k < words.n && !o.letters.empty(); ++k) {
      const char16_t set = o.letters[b.slots[s].cells[k]];
      if (set == 0 || set == GenData::DOT) continue;
      auto id = ids.find(LowerChar(set));
      const Bits* with = id == ids.end() ? nullptr : words.At(k, id->second);
      for (size_t i = 0; i < live.size(); ++i)
        live[i] &= with ? (*with)[i] : 0;
    }
    b.start[s] = std::move(live);
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::u16string>> AutoFill(const Layout& layout, const WordFind& words,
                                                    const FillOptions& options, FillStats* stats) {
  const auto start = Clock::now();
  FillStats local;
  FillStats& st = stats ? *stats : local;
  st = {};
  auto finish = [&] { st.seconds = std::chrono::duration<double>(Clock::now() - start).count(); };
  Board board;
  if (!BuildBoard(layout, words, options, board)) {
    st.attempts = 1;  // nothing to try: the layout has a slot no word can take
    st.proven = true;
    finish();
    return std::nullopt;
  }
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(std::max(0.0, options.timeLimitSeconds)));
  const int threads = std::clamp(
      options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency()), 1, 64);
  std::atomic<bool> stop{false};
  std::atomic<int> next{0};
  std::atomic<long long> nodes{0};
  std::atomic<bool> proven{false};
  std::mutex mutex;
  std::optional<std::vector<std::u16string>> found;
  auto work = [&] {
    Search search(board, stop, options.cancel, deadline, options.breadth);
    while (!stop.load()) {
      const int attempt = next.fetch_add(1);
      // Each attempt may go further than the last: a hard board gets its long search in the end.
      const double grow = std::pow(1.5, std::min(attempt, 40));
      const long long budget =
          static_cast<long long>(std::min(1e9, std::max(1, options.nodesPerAttempt) * grow));
      const long long before = search.Nodes();
      const Search::Outcome outcome =
          search.Run(Mix(options.seed) ^ Mix(static_cast<uint64_t>(attempt)), budget);
      nodes += search.Nodes() - before;
      if (outcome == Search::Outcome::filled) {
        std::lock_guard lock(mutex);
        if (!found) found = search.Answers();
        stop = true;
      } else if (outcome == Search::Outcome::exhausted) {
        proven = true;  // every way tried: no other order finds one
        stop = true;
      } else if (Clock::now() > deadline || (options.cancel && options.cancel->load())) {
        stop = true;
      }
    }
  };
  if (threads == 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back(work);
    for (std::thread& t : pool)
      t.join();
  }
  st.attempts = next.load();
  st.nodes = nodes.load();
  st.proven = !found && proven.load();
  finish();
  return found;
}

}  // namespace strilka::Generator
