#pragma once

// A picture clue's picture large, with its credits, and its source address to copy or open.

#include <string>
#include <vector>

#include "model/crossword.h"
#include "model/text_helper.h"
#include "screens/popups.h"

namespace strilka {

class RawImage;
struct Picture;

class CreditsPopup : public BasePopup {
 public:
  Button* button = nullptr;
  Image* imBack = nullptr;
  Text* textBack = nullptr;
  Node* contentTr = nullptr;
  RawImage* contentImage = nullptr;
  Text* textName = nullptr;
  Text* textAuthor = nullptr;
  Text* textChanges = nullptr;
  Text* textLicense = nullptr;
  Text* textSource = nullptr;
  Text* textSourceCopy = nullptr;
  Text* textSourceOpen = nullptr;

  Vec2 baseRectSize;
  std::vector<std::string> info;
  std::string sourceLink() const { return source_; }
  using Fields = ImageCredits;
  static Fields ReadFields(const std::vector<std::string>& groups);

  void Init() override;
  void Open() override;
  void Set(const Picture* picture, const Word& word);
  void Exit();
  bool OnBack() override {
    Exit();
    return true;
  }
  void CopySource();
  void OpenSource();
  void OnLanguageChange() override;
  void OnColorChange() override;
  static void DeclareProperties(Props<CreditsPopup>& p);

 private:
  std::string source_;
  float lineTop_ = 0, lineStep_ = 0;  // the credit lines' first place and spacing, as laid out
};

}  // namespace strilka
