#pragma once

// The content language and the crossword in play: its solved state, live score and the letters typed
// into it, written through to the user data store on every change.

#include <string>
#include <vector>

#include "model/cross_id.h"
#include "model/crossword.h"
#include "platform/base/signal.h"
#include "playerdata/user_data.h"

namespace strilka {

struct Progress {
  static inline strilka::Language Language = Language::NONE;
  static inline Event OnSelectLanguege;
  static inline CrossId CrosswordId;
  static inline bool CrosswordSolved = false;
  static inline DataCrosswordScore CrosswordScore;
  static inline DataCrosswordProgress CrosswordProgress;

  static void SelectLanguage(strilka::Language language);
  // `crossword` stays owned by the caller (the crossword cache) and must outlive its selection.
  static void SelectCrossword(const CrossId& crossId, const Crossword& crossword);
  static DataCrosswordLetter GetLetterWithPos(Vec2i pos);
  static bool CheckSolved(const std::vector<Letter>& letters);
  static void MarkSolved(const std::vector<Letter>& letters);
  static void ValidateCrosswordProgress(const CrossId& crossId);
  static void ValidateLetters(const std::vector<Word>& words);
  static void CheckOldProgress();
  // The lamps a win pays: 3 on Easy and Normal, 4 on Hard and Extra. Paid with the solve itself, in
  // the same save, so that no kill between the last letter and the win popup can lose it.
  static int WinReward(strilka::Stage stage) {
    return stage == Stage::Easy || stage == Stage::Normal ? 3 : 4;
  }

  static const Crossword* Current() { return crossword_; }
  static void Reset();  // tests

 private:
  static void RefreshScore(const std::vector<Word>& words);
  static void TryMarkCrosswordSolved(bool payReward);
  static inline const Crossword* crossword_ = nullptr;
};

}  // namespace strilka
