#pragma once

// The first screen: the title in the content language, play, the language and the daily bonus; the
// first crossword of the language keeps downloading in the background while it shows.

#include <functional>
#include <vector>

#include "screens/navigation.h"

namespace strilka {

class Image;
class ImageSubGroup;
class MovingString;
class TriggerAnimator;

class MainScreen : public BaseScreen {
 public:
  Button* buttonPlay = nullptr;
  Button* buttonLanguage = nullptr;
  Button* buttonBonus = nullptr;
  Text* textLanguage = nullptr;
  std::vector<ImageSubGroup*> imsCells;
  std::vector<AnimSeq*> animsTitle;  // UA, EN, RU
  Image* imBonus = nullptr;
  TriggerAnimator* animBonus = nullptr;
  MovingString* movingString = nullptr;
  int langIndex = 0;

  ScreenType type() const override { return ScreenType::Main; }
  void Init() override;
  void OnShow() override;
  void OnHide() override;
  void OnLanguageChange() override;
  void OnColorChange() override;
  void OnDestroy() override;
  void RefreshBonus();
  void Play();
  void Lanuage();
  void Bonus();
  bool BonusGlows() const;
  static void DeclareProperties(Props<MainScreen>& p);

 private:
  int updateSubscription_ = 0;
  bool initDone_ = false;
};

}  // namespace strilka
