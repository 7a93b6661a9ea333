#pragma once

// A clue on the board: text or picture over one or more cells, with the arrow into its word.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/arrow.h"
#include "gameplay/board.h"

namespace strilka {

class CellQ : public Component, public IPoolItem {
 public:
  Image* panelQuestion = nullptr;
  Button* buttonQuestion = nullptr;
  Image* frameQuestion = nullptr;
  Text* textQuestion = nullptr;
  RawImage* imageQuestion = nullptr;
  Image* arrowPanel = nullptr;
  Image* arrowDiagonalBack = nullptr;
  Image* arrowIcon = nullptr;
  Image* creditsIcon = nullptr;
  std::vector<std::string> spritesDiagonalBack;  // two
  std::vector<std::string> spritesArrow;         // N, a multiple of four
  TriggerAnimator* animHint = nullptr;

  int Index = 0;
  Vec2i Id;
  CellState State = CellState::Hide;
  const Word* Word = nullptr;
  bool solved = false;
  std::string questionText;
  const Picture* questionTexture = nullptr;
  // The placement the arrow got last (none while no rule applied).
  std::optional<ArrowPlacement> arrow;

  void Init(int index) { Index = index; }
  void Set(Vec2i id, Vec2 pos);
  // `placed`: the arrow as the board's state placed it (none: the arrow stays as it was).
  void SetQuestionText(const strilka::Word& word, const std::string& value, Vec2 size,
                       const std::optional<ArrowPlacement>& placed);
  void SetQuestionImage(const strilka::Word& word, const Picture* picture, Vec2 size,
                        const std::optional<ArrowPlacement>& placed);
  // The picture of a picture clue, once it is there.
  void SetPicture(const Picture* picture);
  // A clue of another kind (None, Last): its area, with nothing on it.
  void SetQuestionEmpty(const strilka::Word& word, Vec2 size);
  void SetQuestionSolved(bool isSolved);
  void SetDisable() { SetState(CellState::Disable); }
  void SetState(CellState state);
  void OnClick(std::function<void(Vec2i, const strilka::Word*)> action);
  void Highlight();
  void SetQuestionArrow(const std::optional<ArrowPlacement>& placed);

  std::string itemType() const override { return "CellQ"; }
  void RegisterItem(int count) override;
  void ResetItem() override { SetState(CellState::Hide); }
  static void DeclareProperties(Props<CellQ>& p);

  // "--" in a clue text is a hyphenation point.
  static std::string Hyphenate(const std::string& text);

 private:
  void SetPanelSize(Vec2 size);
};

}  // namespace strilka
