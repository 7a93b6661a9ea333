#pragma once

// The player's switches as toggles, the store page and privacy-policy links, a developer panel when
// the run asks for one; and the popup that picks the content language.

#include <vector>

#include "model/cross_id.h"
#include "screens/navigation.h"
#include "screens/popups.h"

namespace strilka {

class AnimSeqGroup;
class Image;
class Toggle;

class SettingScreen : public BaseScreen {
 public:
  Image* imPanel = nullptr;
  Text* title = nullptr;
  std::vector<Image*> ims;
  Toggle* toggleVibro = nullptr;
  Toggle* toggleSound = nullptr;
  Toggle* toggleMusic = nullptr;
  Toggle* toggleLoad = nullptr;
  Toggle* toggleDelete = nullptr;
  Toggle* toggleLSkip = nullptr;
  Button* buttonStorePage = nullptr;
  Button* buttonPrivacyPolice = nullptr;
  Node* testContainer = nullptr;
  bool showTest = false;  // also on with the build setting developer=1
  Button* bReload = nullptr;
  Button* bOpenAll = nullptr;
  Button* bResetProgress = nullptr;
  Button* bAddCurrency = nullptr;

  ScreenType type() const override { return ScreenType::Settings; }
  void Init() override;
  void OnLanguageChange() override;
  void OnColorChange() override;
  static void DeclareProperties(Props<SettingScreen>& p);
};

class LanguageSelectPopup : public BasePopup {
 public:
  Button* button = nullptr;
  Image* imBack = nullptr;
  Text* textBack = nullptr;
  Button* buttonUA = nullptr;
  Button* buttonEN = nullptr;
  Button* buttonRU = nullptr;
  AnimSeqGroup* seqGroup = nullptr;

  void Init() override;
  void Open() override;
  void Hide() override;
  void SelectLanguage(Language language);
  bool OnBack() override;
  void OnColorChange() override;
  static void DeclareProperties(Props<LanguageSelectPopup>& p);
};

}  // namespace strilka
