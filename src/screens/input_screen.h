#pragma once

// Word entry: the clue large, one slot per letter of the answer and the keyboard of the content
// language; hints for lamps. Only the right letters are kept: a solved word closes the screen.

#include <functional>
#include <vector>

#include "model/crossword.h"
#include "screens/navigation.h"

namespace strilka {

class AnimSeqGroup;
class Image;
class LayoutGroup;
class RawImage;
class TriggerAnimator;
struct Picture;

// One slot of the answer.
class InputLetterItem : public Component {
 public:
  Image* panel = nullptr;
  Image* frame = nullptr;
  Button* button = nullptr;
  Text* text = nullptr;
  AnimSeq* animSeq = nullptr;  // In: the selected look

  int Id = 0;
  char16_t Value = u' ';
  bool Solved = false;
  bool Selected = false;

  void Init(int id, float size, bool solvedWord, std::function<void(int)> onClick);
  void Input(char16_t value);
  void Select(bool select);
  void SetSolved(bool solved);
  static void DeclareProperties(Props<InputLetterItem>& p);
};

// One key: its value is the first character of its label.
class KeyItem : public Component {
 public:
  Image* panel = nullptr;
  Button* button = nullptr;
  Text* text = nullptr;
  char16_t value = 0;

  void Init(std::function<void(char16_t)> onClick);
  static void DeclareProperties(Props<KeyItem>& p);
};

class Keyboard : public Component {
 public:
  std::vector<LayoutGroup*> horizontalLayouts;
  std::vector<float> horizontalLayoutsOffsets;
  std::vector<KeyItem*> keyItems;

  void Init(std::function<void(char16_t)> onKey);
  bool HasKey(char16_t value) const;
  static void DeclareProperties(Props<Keyboard>& p);
};

class InputScreen : public BaseScreen {
 public:
  static constexpr int PRICE_LETTER = 1;
  static constexpr int PRICE_WORD = 3;

  Node* contentTr = nullptr;
  RawImage* contentImage = nullptr;
  Text* contentText = nullptr;
  Button* buttonCredits = nullptr;
  Button* buttonBuyLetter = nullptr;
  Button* buttonBuyWord = nullptr;
  Image* imBuyLetter = nullptr;
  Image* imBuyWord = nullptr;
  TriggerAnimator* animBuyLetter = nullptr;
  TriggerAnimator* animBuyWord = nullptr;
  std::vector<Text*> buyTexts;  // two per content language: UA, EN, RU
  std::vector<InputLetterItem*> inputLetters;
  LayoutGroup* inputLetterGroup = nullptr;
  float maxInputLetterSize = 140;
  Vec2 rangeInputLetterSpace{2, 12};  // x: the gap when every slot is used; y: up to 8 letters
  std::vector<Keyboard*> keyboards;   // UA, EN, RU
  AnimSeq* animSeqContent = nullptr;
  AnimSeqGroup* animSeqGroup = nullptr;
  float finishDelay = 0.25f;

  Word word;
  std::vector<InputLetterItem*> letters;
  int selectedLetterId = -1;
  Vec2 baseRectSize;

  ScreenType type() const override { return ScreenType::Input; }
  void Init() override;
  void OnShow() override;
  void OnHide() override;
  void OnColorChange() override;
  // The physical keyboard: letters of the content language, Backspace.
  void Update() override;

  void Show(const Word& w);
  // At least `count` slots (at most kMaxSlots), copies of the layout's last one.
  void EnsureSlots(int count);
  static constexpr int kMaxSlots = 32;
  void TryAnim();
  void UpdateWord();
  void SelectFirstLetter();
  void SelectLetter(int id);
  void SelectNextLetter();
  void InputKey(char16_t value);
  void SetKey(char16_t value);
  bool TrySolve();
  void MarkSolved(const std::vector<Letter>& list);
  void FinishWord();
  void ClearInput();
  void ClearLetter();
  void BuyLetter();
  void BuyWord();

  // The gap between slots and the side of a slot for an answer of `n` letters, `slots` slots in all,
  // on a screen `width` wide.
  static float SlotGap(int n, int slots, Vec2 range);
  static float SlotSide(float width, int n, float gap, float maxSize);
  // The size of a picture of aspect `a` fitted into `frame`, keeping its aspect.
  static Vec2 Fit(Vec2 frame, float a);
  // 0, then 5 ms for each letter with 95 ms between.
  static std::vector<long> FinishPattern(size_t letters);
  static void DeclareProperties(Props<InputScreen>& p);

 private:
  Routine ShineHint();
  void ResetFromProgress();
  const Picture* picture_ = nullptr;
  bool taking_ = false;
  int swipeUp_ = 0, swipeLeft_ = 0;
};

}  // namespace strilka
