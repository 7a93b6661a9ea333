#pragma once

// The play screen: the board with the crossword's title and score, a rewarded video for lamps, the
// win sequence when the last word is solved, and moving on to the next crossword.

#include <memory>
#include <vector>

#include "gameplay/board.h"
#include "model/cross_id.h"
#include "screens/navigation.h"

namespace strilka {

class ActionAnimUI;

class Playground : public BaseScreen {
 public:
  Board* board = nullptr;
  Text* textCrossId = nullptr;
  Text* textScore = nullptr;
  Button* buttonAd = nullptr;
  std::vector<Node*> rectsBoard;

  CrossId lastCrosswordId;
  bool solved = false;
  std::shared_ptr<ActionAnimUI> anim;
  int64_t animId = 0;
  // Set by word entry when a word was just solved: one interstitial may follow.
  static inline bool JustSolvedWord = false;

  static Playground* Instance() { return instance_; }
  ScreenType type() const override { return ScreenType::Playground; }
  void Awake() override;
  void OnDestroy() override;
  void Init() override;
  void OnShow() override;
  void OnHide() override;
  // Word entry on a wide screen takes the other side: the board stays in sight beside it.
  void Hide() override;
  void Update() override;

  void ShowInput(const Word& word);
  void Back();
  void OnNext();
  void TryRate();
  void TryShowIAd();
  void TryLoadWinAd();
  void OnAd();
  void SampleWin(float progress);
  // Whether the win sequence is running (input is blocked).
  bool Winning() const { return winning_; }
  static void DeclareProperties(Props<Playground>& p);

 private:
  const Crossword* Reselect();
  static void LeaveToList();
  Routine Win();
  Routine Next();
  static inline Playground* instance_ = nullptr;
  ProgressLetters letters_;
  bool winning_ = false, moving_ = false;
  bool openingInput_ = false;  // word entry is being opened
  bool beside_ = false;        // hidden as a screen, yet still drawn beside word entry
};

}  // namespace strilka
