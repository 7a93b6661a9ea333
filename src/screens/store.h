#pragma once

// The store: a rewarded video that pays lamps, and how long ads stay off while a no-ads period runs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "screens/navigation.h"

namespace strilka {

class Image;

class StoreItem : public Component {
 public:
  enum class Type { Video = 0 };
  Type itemType = Type::Video;
  int reward = 0;
  std::string titleId;
  Image* panel = nullptr;
  Image* imBonus0 = nullptr;
  Image* imBonus1 = nullptr;
  Button* button = nullptr;
  Image* imButton = nullptr;
  Text* label = nullptr;
  Text* info = nullptr;

  void Set(std::function<void(StoreItem&)> onClick);
  void Refresh();
  void OnColorChange();
  void ResetItem();
  static void DeclareProperties(Props<StoreItem>& p);
};

class StoreScreen : public BaseScreen {
 public:
  Image* imPanel = nullptr;
  Text* title = nullptr;
  std::vector<Text*> watchVideoTexts;  // UA, EN, RU
  StoreItem* itemVideo = nullptr;
  Node* goNoAds = nullptr;
  Image* imNoAds = nullptr;
  Text* textNoAdsTime = nullptr;

  static constexpr const char* ID_Reward = "Store.Video.Reward";

  ScreenType type() const override { return ScreenType::Store; }
  void Init() override;
  void OnShow() override;
  void OnHide() override;
  void OnLanguageChange() override;
  void OnColorChange() override;
  void OnDestroy() override;
  // The no-ads indicator, every frame while the screen shows.
  void Refresh();
  void OnClick(StoreItem& item);
  void WatchVideo();
  void CompleteReward(StoreItem& item);
  // "< 1 h", or "2 d 0 h": the time left of a no-ads period, in the language in play.
  static std::string NoAdsText(int64_t remainingTicks);
  static void DeclareProperties(Props<StoreScreen>& p);

 private:
  int updateSubscription_ = 0;
  bool registered_ = false;
};

}  // namespace strilka
