/*
 * Looks up words that fit the selected slot on a background thread and writes a chosen word to the
 * board. Selecting a slot or changing the template or filter starts a search, and polling collects
 * its result. One search runs at a time, and it reads the word lists by pointer, so they must
 * outlive it.
 */
#include "studio/generator/gen_look.h"

#include <chrono>

#include "platform/base/text.h"
#include "studio/generator/gen_board.h"

namespace strilka::Generator {

WordLook::~WordLook() {
  Wait();
}

void WordLook::Init(GenManager& manager, const WordFind& find) {
  manager_ = &manager;
  find_ = &find;
}

void WordLook::SetWord(const GenWord* word) {
  word_ = word;
  if (!word || !manager_) {
    value.clear();
    templ.clear();
    usedTimes = 0;
    return;
  }
  value = manager_->WordText(*word);
  usedTimes = find_ ? find_->UsedTimes(value, filter) : 0;
  templ = value;
  lastTemplate_ = value;
  // If an older search is still running, RefreshResult starts nothing; the cleared flag makes a
  // later TryRefreshResult try again.
  searched_ = false;
  RefreshResult();
}

void WordLook::TryRefreshResult() {
  if (searched_ && templ == lastTemplate_ && filter == lastFilter_) return;
  if (word_) {
    // An edited template must keep the length and the letters already on the board: with _ as the
    // open cell, value A_C accepts ABC, while XBC is put back to the last template.
    bool keeps = templ.size() == value.size();
    for (size_t i = 0; keeps && i < value.size(); ++i)
      keeps = value[i] == manager_->DOT || templ[i] == value[i];
    if (!keeps) {
      templ = lastTemplate_;
      return;
    }
  }
  RefreshResult();
}

void WordLook::RefreshResult() {
  if (!find_ || running_.valid()) return;
  // The board's open cell is the lists' wildcard only when both use the same character.
  std::u16string pattern = templ;
  for (char16_t& c : pattern)
    if (manager_ && c == manager_->DOT) c = GenData::DOT;
  const WordFind* find = find_;
  const WordFilter f = filter;
  // The untranslated template travels with the search, because TryRefreshResult compares it with
  // templ, not with the pattern.
  const std::u16string t = templ;
  running_ = std::async(std::launch::async, [find, f, t, pattern] {
    Done done{{}, t, f};
    find->SelectInto(pattern, f, done.words, find->useIndex);
    return done;
  });
}

bool WordLook::Poll() {
  if (!running_.valid() || running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return false;
  // get() leaves running_ invalid, which lets RefreshResult start the next search.
  Done done = running_.get();
  result_ = std::move(done.words);
  // The pattern and filter this result is for: a change made meanwhile is searched next.
  lastTemplate_ = std::move(done.templ);
  lastFilter_ = done.filter;
  searched_ = true;
  return true;
}

void WordLook::Wait() {
  if (running_.valid()) running_.wait();
  Poll();
}

bool WordLook::LookApply() {
  if (!word_ || !manager_ || look.size() != value.size()) return false;
  for (size_t i = 0; i < value.size(); ++i)
    if (value[i] != manager_->DOT && text::ToUpper(value[i]) != text::ToUpper(look[i])) {
      if (onError) onError("[WordLook] can't Apply with pattern!");
      return false;
    }
  // The board gets upper case, while value keeps the word as it stands in look.
  std::u16string upper = look;
  for (char16_t& c : upper)
    c = text::ToUpper(c);
  manager_->WordSetValue(word_->CellsPos, upper);
  value = look;
  usedTimes = find_ ? find_->UsedTimes(look, filter) : 0;
  return true;
}

void WordLook::LookClear() {
  if (!word_ || !manager_) return;
  manager_->WordClearValue(word_->CellsPos);
  SetWord(word_);
}

void WordLook::LookClearAll() {
  if (!word_ || !manager_) return;
  manager_->WordClearAllValue(word_->CellsPos);
  SetWord(word_);
}

}  // namespace strilka::Generator
