#pragma once

// The word inspector of the chosen slot: its letters as the pattern, the candidates of the loaded word
// lists searched on a worker thread (the frame never waits), and a candidate applied to the board.

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "tools/generator/word_find.h"

namespace strilka::Generator {

class GenManager;
struct GenWord;

class WordLook {
 public:
  WordFilter filter;
  std::u16string look;   // the candidate the author looks at
  std::u16string value;  // the slot's letters, DOT where open
  std::u16string templ;  // the pattern searched for
  int usedTimes = 0;
  std::function<void(const std::string&)> onError;

  WordLook() = default;
  ~WordLook();
  WordLook(const WordLook&) = delete;
  WordLook& operator=(const WordLook&) = delete;

  void Init(GenManager& manager, const WordFind& find);
  // Shows a slot (and searches its pattern) or, with none, clears the inspector; the result stays.
  void SetWord(const GenWord* word);
  const GenWord* word() const { return word_; }
  // Searches again when the pattern or the filter changed; a pattern that changes the slot's length or a
  // letter on the board is undone.
  void TryRefreshResult();
  // On the main thread, every frame: takes a finished search. True when a new result came.
  bool Poll();
  // Waits for the running search (tests and shutdown).
  void Wait();
  bool selecting() const { return running_.valid(); }
  // Read only while no search runs.
  const std::vector<std::u16string>& FindResult() const { return result_; }

  void LookSelect(const std::u16string& candidate) { look = candidate; }
  // The candidate onto the slot, upper-cased; refused when it contradicts a letter on the board.
  bool LookApply();
  // The slot's letters but those shared with a filled crossing slot; every letter of the slot.
  void LookClear();
  void LookClearAll();

 private:
  void RefreshResult();

  GenManager* manager_ = nullptr;
  const WordFind* find_ = nullptr;
  const GenWord* word_ = nullptr;
  std::u16string lastTemplate_;
  WordFilter lastFilter_;
  bool searched_ = false;
  std::vector<std::u16string> result_;
  struct Done {
    std::vector<std::u16string> words;
    std::u16string templ;
    WordFilter filter;
  };
  std::future<Done> running_;
};

}  // namespace strilka::Generator
