#pragma once

// The crosswords opened in this run, decoded with their pictures, and which one is current; the stage
// sizes of every language; the level-list entries to redraw; background downloads of what comes next.

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "model/cross_id.h"
#include "model/crossword.h"
#include "model/pack.h"
#include "model/picture_set.h"
#include "platform/base/signal.h"

namespace strilka {

struct CachedData {
  struct Entry {
    strilka::Crossword Crossword;
    std::shared_ptr<PictureSet> Images;
  };

  static inline std::unordered_map<CrossId, std::shared_ptr<Entry>> Crosswords;
  static inline CrossId CrosswordId;
  static inline bool ShouldUpdateBoard = true;
  static inline std::vector<CrossId> LevelItemsToRefresh;
  // Raised by SetInfo: the level list rebuilds itself.
  static inline Event OnInfoChange;

  // The current crossword and its pictures; null when there is none.
  static const strilka::Crossword* Crossword();
  static std::shared_ptr<PictureSet> Images();

  static void SetInfo(std::vector<InfoElement> infos);
  static InfoElement GetInfo(Language language);
  // Throws the file layer's error when the crossword's file is missing or does not decode.
  static void SelectCrossword(const CrossId& crossId);
  // Forgets the crossword; the current entry only when it is that crossword.
  static void UncacheCrossword(const CrossId& crossId);
  static void AddLevelItemsToRefresh(const CrossId& crossId);
  static void TryLoadFirst();
  static void TryLoadNext();

  static void Reset();  // tests

 private:
  static void CacheCrossword(const CrossId& crossId);
  static void TryLoad(const CrossId& target);
  static inline std::shared_ptr<Entry> crossSet_;
  // The current entry dropped last: the play screen's board and the player data may still point into it
  // until they are given the next crossword.
  static inline std::shared_ptr<Entry> dropped_;
  static inline std::mutex infoLock_;
  static inline std::shared_ptr<const std::vector<InfoElement>> info_ =
      std::make_shared<const std::vector<InfoElement>>();
};

}  // namespace strilka
