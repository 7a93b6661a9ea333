#pragma once

// A picture clue's picture large, with its credits, and its source address to copy or open.

#include <string>
#include <vector>

#include "model/crossword.h"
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
  std::string sourceLink() const { return info.size() >= 6 ? info[5] : std::string(); }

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
};

}  // namespace strilka
