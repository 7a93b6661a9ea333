#pragma once

// The analytics events of play.

#include <string>

#include "model/crossword.h"

namespace strilka {

struct LogEvent {
  static void CrossOpened();
  static void CrossSolved();
  static void HintLetter(const Word& word, int letterIndex);
  static void HintWord(const Word& word);
  static void WatchVideoAd(const std::string& adPos);
};

}  // namespace strilka
