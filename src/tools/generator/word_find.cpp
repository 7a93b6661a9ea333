/*
 * Loads each language's word lists into buckets by length, indexes them, and finds the words that
 * fit a pattern in which GenData::DOT stands for any letter. Loading has to come first: a language
 * not yet loaded matches nothing. The index stores positions within the buckets, so a changed
 * bucket needs its index rebuilt, whereas use counts are looked up per word at query time and can
 * change without that. Indexed search and plain scan both return words as spelled in the list.
 */
#include "tools/generator/word_find.h"

#include <algorithm>
#include <bit>

#include "model/loader.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

namespace strilka::Generator {

namespace {

constexpr size_t kMaxLineBytes = 1024;

// An upper end of 100 or more overrides the lower one too: {5, 100} accepts a word never used,
// while {1, 3} accepts just 1, 2 and 3 uses.
bool UseAccepted(int used, const WordFilter& filter) {
  return filter.wasUsed.y >= 100 || (filter.wasUsed.x <= used && used <= filter.wasUsed.y);
}

}  // namespace

// Replaces any earlier index. Bucket n must hold words of exactly n UTF-16 units, because each is
// read at positions 0 to n - 1. Word w is one bit: of 130 words in 3 blocks, word 70 is bit 6 of
// block 1.
void PatternIndex::Build(const Buckets& buckets) {
  lengths_.assign(buckets.size(), {});
  for (size_t n = 0; n < buckets.size(); ++n) {
    Length& l = lengths_[n];
    l.count = buckets[n].size();
    l.positions.assign(n, {});
    const size_t blocks = (l.count + 63) / 64;
    for (size_t w = 0; w < l.count; ++w) {
      const std::u16string lowered = Lower(buckets[n][w]);
      for (size_t p = 0; p < n; ++p) {
        std::vector<uint64_t>& bits = l.positions[p][lowered[p]];
        // Empty means the letter is new at this position. Sets of one length all get the same
        // number of blocks, which lets Match walk them in step.
        if (bits.empty()) bits.assign(blocks, 0);
        bits[w / 64] |= uint64_t{1} << (w % 64);
      }
    }
  }
}

// The pattern must already be lower case, as the index keys are. A length beyond the index leaves
// the output empty.
void PatternIndex::Match(std::u16string_view lowered, std::vector<uint32_t>& out) const {
  out.clear();
  const size_t n = lowered.size();
  if (n >= lengths_.size()) return;
  const Length& l = lengths_[n];
  std::vector<const std::vector<uint64_t>*> sets;
  for (size_t p = 0; p < n; ++p) {
    if (lowered[p] == GenData::DOT) continue;
    auto it = l.positions[p].find(lowered[p]);
    if (it == l.positions[p].end()) return;  // no word has that letter there
    sets.push_back(&it->second);
  }
  // No fixed letter, so every word of this length matches.
  if (sets.empty()) {
    for (uint32_t w = 0; w < l.count; ++w)
      out.push_back(w);
    return;
  }
  const size_t blocks = sets[0]->size();
  for (size_t b = 0; b < blocks; ++b) {
    uint64_t v = (*sets[0])[b];
    for (size_t k = 1; k < sets.size() && v; ++k)
      v &= (*sets[k])[b];
    while (v) {
      // Takes the lowest set bit, then clears it, which keeps the results ascending. In block 1, a
      // value with bits 2 and 4 set gives 66, then 68.
      out.push_back(static_cast<uint32_t>(b * 64 + static_cast<size_t>(std::countr_zero(v))));
      v &= v - 1;
    }
  }
}

const Buckets& WordFind::WData::GetWords(WordFilterType type) const {
  switch (type) {
    case WordFilterType::most:
      return wordsMost;
    case WordFilterType::noun:
      return wordsNoun;
    default:
      return wordsAll;
  }
}

void WordFind::Awake() {
  if (loadOnAwake) RefreshWordData();
}

// Warnings are cleared once here, not in LoadWordSet, so that those of all three languages add up.
void WordFind::RefreshWordData() {
  warnings.clear();
  LoadWordSet(Language::UA, wDataUA);
  LoadWordSet(Language::EN, wDataEN);
  LoadWordSet(Language::RU, wDataRU);
}

void WordFind::LoadWordSet(Language language, WData& data) {
  data = WData{};
  // One more than the longest length, as bucket 0 exists too: a maximum of 16 gives 17 buckets.
  const size_t buckets = static_cast<size_t>(std::max(0, maxWordLength)) + 1;
  const std::string root = folder.empty() ? Loader::ContentRoot() : folder + "/";
  auto read = [&](std::string_view kind, const std::function<void(std::u16string &&)>& take) {
    const std::string name = FileName(language, kind);
    LineStats stats;
    // A missing list is an empty one.
    ReadLines(
        root + name, kMaxLineBytes,
        [&](std::string_view line) {
          std::u16string word = text::Utf8ToUtf16(line);
          // Longer words are dropped without a warning; the test also keeps the callbacks'
          // indexing by length in range.
          if (word.size() < buckets) take(std::move(word));
        },
        stats);
    if (stats.bad > 0) {
      warnings.push_back(name + ": " + std::to_string(stats.bad) + " of " + std::to_string(stats.lines) +
                         " lines skipped (not UTF-8, a NUL byte, or over " + std::to_string(kMaxLineBytes) +
                         " bytes)");
      Log::W("[WordFind] " + warnings.back());
    }
  };
  struct List {
    std::string_view kind;
    Buckets* words;
  };
  for (const List& list :
       {List{"base", &data.wordsAll}, List{"noun", &data.wordsNoun}, List{"most", &data.wordsMost}}) {
    list.words->assign(buckets, {});
    read(list.kind, [&](std::u16string&& w) { (*list.words)[w.size()].push_back(std::move(w)); });
  }
  data.wordsUses.assign(buckets, {});
  // Each line adds one use, so a word on three lines counts 3.
  read("used", [&](std::u16string&& w) { ++data.wordsUses[w.size()][w]; });
  // Built only after the lists are full. The order all, noun, most must agree with the number
  // SelectInto picks.
  data.index[0].Build(data.wordsAll);
  data.index[1].Build(data.wordsNoun);
  data.index[2].Build(data.wordsMost);
  data.loaded = true;
}

WordFind::WData* WordFind::Data(Language language) {
  switch (language) {
    case Language::UA:
      return &wDataUA;
    case Language::EN:
      return &wDataEN;
    case Language::RU:
      return &wDataRU;
    default:
      return nullptr;
  }
}

void WordFind::Load(Language language) {
  if (WData* data = Data(language)) LoadWordSet(language, *data);
}

// The pointer is never null: an unsupported language gets an empty, unloaded set along with false.
std::pair<bool, const WordFind::WData*> WordFind::TryGetWData(Language language) const {
  switch (language) {
    case Language::UA:
      return {true, &wDataUA};
    case Language::EN:
      return {true, &wDataEN};
    case Language::RU:
      return {true, &wDataRU};
    default:
      return {false, &empty_};
  }
}

// Zero also stands for an unsupported language or a word too long for the table. The word is
// lowered before the lookup.
int WordFind::UsedTimes(std::u16string_view word, const WordFilter& filter) const {
  auto [ok, data] = TryGetWData(filter.language);
  if (!ok || word.size() >= data->wordsUses.size()) return 0;
  const auto& uses = data->wordsUses[word.size()];
  auto it = uses.find(Lower(word));
  return it == uses.end() ? 0 : it->second;
}

void WordFind::SelectInto(std::u16string_view pattern, const WordFilter& filter,
                          std::vector<std::u16string>& out, bool indexed) const {
  // The list's strings are reused from call to call: no allocation per word found.
  size_t count = 0;
  // Cuts the list to the words found on every way out, early returns included. Without it, 3 hits
  // written over a previous 50 would leave 47 stale words behind.
  struct Trim {
    std::vector<std::u16string>& out;
    size_t& count;
    ~Trim() { out.resize(count); }
  } trim{out, count};
  auto [ok, data] = TryGetWData(filter.language);
  if (!ok || !data->loaded) return;
  const Buckets& words = data->GetWords(filter.type);
  const size_t n = pattern.size();
  // Both limits are needed, since maxWordLength may have been changed after the buckets were made.
  if (n > static_cast<size_t>(maxWordLength) || n >= words.size()) return;
  const std::u16string lowered = Lower(pattern);
  auto take = [&](const std::u16string& word) {
    // The first test spares a table lookup per word when the use filter is off.
    if (filter.wasUsed.y < 100 && !UseAccepted(UsedTimes(word, filter), filter)) return;
    if (count < out.size())
      out[count].assign(word);
    else
      out.push_back(word);
    ++count;
  };
  const bool open = std::all_of(lowered.begin(), lowered.end(), [](char16_t c) { return c == GenData::DOT; });
  if (indexed && !open) {
    // One buffer per thread, so concurrent searches don't collide and its memory is reused between
    // calls.
    thread_local std::vector<uint32_t> hits;
    const size_t kind = filter.type == WordFilterType::most ? 2 : filter.type == WordFilterType::noun ? 1 : 0;
    data->index[kind].Match(lowered, hits);
    for (uint32_t i : hits)
      take(words[n][i]);
    return;
  }
  // Serves all-dot patterns as well, where the index could narrow nothing.
  for (const std::u16string& word : words[n]) {
    size_t i = 0;
    for (; i < n; ++i) {
      if (lowered[i] != GenData::DOT && lowered[i] != LowerChar(word[i])) break;
    }
    if (i == n) take(word);
  }
}

// Writes to the shared member, so threads using one object should call SelectInto with lists of
// their own.
const std::vector<std::u16string>& WordFind::Select(std::u16string_view pattern, const WordFilter& filter) {
  SelectInto(pattern, filter, result, useIndex);
  return result;
}

}  // namespace strilka::Generator
