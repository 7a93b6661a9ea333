#pragma once

// Asks the player to confirm a file action on one crossword of the level list: download its file, or
// delete the one on the device. What happens on confirmation is the caller's.

#include <functional>
#include <vector>

#include "model/cross_id.h"
#include "screens/popups.h"

namespace strilka {

class FileLoadPopup : public BasePopup {
 public:
  Button* buttonYes = nullptr;
  Button* buttonNo = nullptr;
  Text* textYes = nullptr;
  Text* textNo = nullptr;
  std::vector<Image*> imPanels;
  Text* textTitle = nullptr;
  Image* imLevel = nullptr;
  Text* textLevel = nullptr;
  Text* textStage = nullptr;

  void Init() override;
  void Set(bool load, const CrossId& crossId, std::function<void()> action);
  void Open() override;
  void OnConfirm();
  void OnDecline();
  bool OnBack() override {
    OnDecline();
    return true;
  }
  void OnLanguageChange() override;
  void OnColorChange() override;
  static void DeclareProperties(Props<FileLoadPopup>& p);

 private:
  std::function<void()> onConfirm_;
};

}  // namespace strilka
