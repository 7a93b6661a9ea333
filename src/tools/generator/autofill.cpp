#include "tools/generator/autofill.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <tuple>
#include <unordered_set>

namespace strilka::Generator {

namespace {

struct Crossing {
  int at;     // index in this slot
  int other;  // the crossing slot
  int otherAt;
};

class Search {
 public:
  Search(const Layout& layout, const Buckets& pool, const std::vector<std::vector<uint8_t>>& favoured,
         const PatternIndex& index, const std::vector<const std::vector<uint8_t>*>& banned, int budget,
         int breadth, std::chrono::steady_clock::time_point deadline)
      : layout_(layout),
        pool_(pool),
        favoured_(favoured),
        index_(index),
        banned_(banned),
        budget_(budget),
        breadth_(breadth),
        deadline_(deadline) {
    const size_t n = layout.slots.size();
    grid_.assign(layout.clue.size(), GenData::DOT);
    filled_.assign(n, -1);
    crossings_.assign(n, {});
    std::vector<std::vector<std::pair<int, int>>> at(layout.clue.size());
    for (size_t s = 0; s < n; ++s) {
      for (size_t k = 0; k < layout.slots[s].cells.size(); ++k)
        at[Cell(layout.slots[s].cells[k])].push_back({static_cast<int>(s), static_cast<int>(k)});
    }
    for (const auto& list : at) {
      for (const auto& [s, k] : list) {
        for (const auto& [o, ok] : list) {
          if (o != s) crossings_[static_cast<size_t>(s)].push_back({k, o, ok});
        }
      }
    }
  }

  bool Run() { return Solve(); }
  long long Nodes() const { return nodes_; }
  std::vector<std::u16string> Answers() const {
    std::vector<std::u16string> out;
    for (size_t s = 0; s < filled_.size(); ++s)
      out.push_back(pool_[layout_.slots[s].cells.size()][static_cast<size_t>(filled_[s])]);
    return out;
  }

 private:
  size_t Cell(Vec2i p) const { return static_cast<size_t>(p.y * layout_.size.x + p.x); }

  std::u16string PatternOf(size_t s) const {
    std::u16string p;
    for (const Vec2i& c : layout_.slots[s].cells)
      p += grid_[Cell(c)];
    return p;
  }

  bool Solve() {
    if (++nodes_ > budget_) return false;
    if ((nodes_ & 63) == 0 && std::chrono::steady_clock::now() > deadline_) {
      nodes_ = budget_ + 1;  // out of time: unwind
      return false;
    }
    // The open slot with the fewest candidates.
    int best = -1;
    size_t fewest = SIZE_MAX;
    for (size_t s = 0; s < filled_.size(); ++s) {
      if (filled_[s] >= 0) continue;
      index_.Match(PatternOf(s), hits_);
      size_t count = 0;
      const size_t length = layout_.slots[s].cells.size();
      for (uint32_t h : hits_)
        count += used_.count(Key(length, h)) == 0 && !Banned(s, h);
      if (count < fewest) {
        fewest = count;
        best = static_cast<int>(s);
        if (count == 0) return false;
      }
    }
    if (best < 0) return true;
    const size_t s = static_cast<size_t>(best);
    const size_t length = layout_.slots[s].cells.size();
    index_.Match(PatternOf(s), hits_);
    // Forward checking and the least constraining word first: each candidate's letters are put in, and
    // the crossing open slots' candidate counts taken; a zero drops it, the smallest count ranks it.
    std::vector<std::pair<size_t, uint32_t>> ranked;
    const std::vector<uint32_t> hits = hits_;
    for (uint32_t h : hits) {
      if (used_.count(Key(length, h)) != 0 || Banned(s, h)) continue;
      const std::u16string& word = pool_[length][h];
      size_t worst = SIZE_MAX;
      for (const Crossing& x : crossings_[s]) {
        const size_t o = static_cast<size_t>(x.other);
        if (filled_[o] >= 0) continue;
        std::u16string p = PatternOf(o);
        p[static_cast<size_t>(x.otherAt)] = word[static_cast<size_t>(x.at)];
        index_.Match(p, hits_);
        worst = std::min(worst, hits_.size());
        if (worst == 0) break;
      }
      // A preferred word counts as leaving its crossings four times the room: it wins the close calls.
      if (worst > 0) ranked.push_back({favoured_[length][h] ? 4 * worst : worst, h});
      if (static_cast<int>(ranked.size()) >= 2 * breadth_) break;
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (static_cast<int>(ranked.size()) > breadth_) ranked.resize(static_cast<size_t>(breadth_));
    for (const auto& [score, h] : ranked) {
      const std::u16string& word = pool_[length][h];
      std::vector<size_t> changed;
      for (size_t k = 0; k < length; ++k) {
        const size_t c = Cell(layout_.slots[s].cells[k]);
        if (grid_[c] == GenData::DOT) {
          grid_[c] = LowerChar(word[k]);
          changed.push_back(c);
        }
      }
      filled_[s] = static_cast<int>(h);
      used_.insert(Key(length, h));
      // A crossing whose every letter is now set must itself be a word of the pool.
      bool fits = true;
      for (const Crossing& x : crossings_[s]) {
        const size_t o = static_cast<size_t>(x.other);
        if (filled_[o] >= 0) continue;
        const std::u16string p = PatternOf(o);
        if (p.find(GenData::DOT) != std::u16string::npos) continue;
        index_.Match(p, hits_);
        const size_t ol = layout_.slots[o].cells.size();
        fits = !hits_.empty() && used_.count(Key(ol, hits_[0])) == 0 && !Banned(o, hits_[0]);
        if (!fits) break;
      }
      if (fits && Solve()) return true;
      used_.erase(Key(length, h));
      filled_[s] = -1;
      for (size_t c : changed)
        grid_[c] = GenData::DOT;
      if (nodes_ > budget_) return false;
    }
    return false;
  }

  static uint64_t Key(size_t length, uint32_t index) { return (uint64_t{length} << 32) | index; }
  bool Banned(size_t s, uint32_t h) const { return banned_[s] && (*banned_[s])[h]; }

  const Layout& layout_;
  const Buckets& pool_;
  const std::vector<std::vector<uint8_t>>& favoured_;  // by length and pool index: a preferred word
  const PatternIndex& index_;
  const std::vector<const std::vector<uint8_t>*>& banned_;  // by slot: the pool's words it may not take
  long long budget_;
  int breadth_;
  std::chrono::steady_clock::time_point deadline_;
  long long nodes_ = 0;
  std::vector<char16_t> grid_;
  std::vector<int> filled_;
  std::vector<std::vector<Crossing>> crossings_;
  std::unordered_set<uint64_t> used_;
  std::vector<uint32_t> hits_;
};

}  // namespace

std::optional<std::vector<std::u16string>> AutoFill(const Layout& layout, const WordFind& words,
                                                    const FillOptions& options, FillStats* stats) {
  const auto start = std::chrono::steady_clock::now();
  FillStats local;
  FillStats& st = stats ? *stats : local;
  st = {};
  auto [ok, data] = words.TryGetWData(options.filter.language);
  if (!ok || !data->loaded) return std::nullopt;
  const Buckets& list = data->GetWords(options.filter.type);
  // The words that may be answers, grouped by how often they are already used: the least used first.
  struct Entry {
    bool later;  // not among the preferred words
    int used;
    uint64_t noise;
    const std::u16string* word;
  };
  std::vector<std::vector<Entry>> byLength(list.size());
  std::mt19937_64 random(options.seed);
  const WordFilter& f = options.filter;
  std::unordered_set<std::u16string> seen;
  for (size_t n = 2; n < list.size(); ++n) {
    for (const std::u16string& w : list[n]) {
      const int used = words.UsedTimes(w, f);
      if (f.wasUsed.y < 100 && (used < f.wasUsed.x || used > f.wasUsed.y)) continue;
      if (options.allowed && !options.allowed(w)) continue;
      if (!seen.insert(Lower(w)).second) continue;
      byLength[n].push_back({options.preferred && !options.preferred(w), used, 0, &w});
    }
  }
  for (int attempt = 0;; ++attempt) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > options.timeLimitSeconds) break;
    ++st.attempts;
    // Each attempt orders the words anew: the use count first, then at random.
    Buckets pool(list.size());
    std::vector<std::vector<uint8_t>> favoured(list.size());
    for (size_t n = 0; n < byLength.size(); ++n) {
      for (Entry& e : byLength[n])
        e.noise = random();
      std::sort(byLength[n].begin(), byLength[n].end(), [](const Entry& a, const Entry& b) {
        if (a.later != b.later) return b.later;
        return a.used != b.used ? a.used < b.used : a.noise < b.noise;
      });
      for (const Entry& e : byLength[n]) {
        pool[n].push_back(Lower(*e.word));
        favoured[n].push_back(e.later ? 0 : 1);
      }
    }
    PatternIndex index;
    index.Build(pool);
    // The words each slot may not take, shared by the slots of one answer length and clue area.
    std::map<std::tuple<size_t, int, int>, std::vector<uint8_t>> bans;
    std::vector<const std::vector<uint8_t>*> banned(layout.slots.size(), nullptr);
    for (size_t i = 0; options.allowedIn && i < layout.slots.size(); ++i) {
      const Slot& slot = layout.slots[i];
      const size_t n = slot.cells.size();
      if (n >= pool.size()) continue;
      auto [it, fresh] = bans.try_emplace({n, slot.clueSize.x, slot.clueSize.y});
      if (fresh) {
        it->second.resize(pool[n].size());
        for (size_t h = 0; h < pool[n].size(); ++h)
          it->second[h] = options.allowedIn(slot, pool[n][h]) ? 0 : 1;
      }
      banned[i] = &it->second;
    }
    const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(options.timeLimitSeconds));
    Search search(layout, pool, favoured, index, banned, options.nodesPerAttempt, options.breadth, deadline);
    const bool found = search.Run();
    st.nodes += search.Nodes();
    if (found) {
      st.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      return search.Answers();
    }
  }
  st.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return std::nullopt;
}

}  // namespace strilka::Generator
