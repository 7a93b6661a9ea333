#pragma once

// The win popup: the reward at once, a video that triples it, next or back; the request for a store
// review. And the older rating prompt with Rate, Later and Never.

#include <functional>
#include <memory>
#include <vector>

#include "screens/popups.h"

namespace strilka {

struct ReviewTicket;

class WinPopup : public BasePopup {
 public:
  Button* buttonBack = nullptr;
  Button* buttonNext = nullptr;
  Button* buttonReward = nullptr;
  Button* buttonRate = nullptr;
  Text* textBack = nullptr;
  Text* textNext = nullptr;
  Text* textGetReward = nullptr;
  Text* textReward = nullptr;
  Text* textSolved = nullptr;
  Text* textRate = nullptr;
  Image* imColored = nullptr;
  std::vector<Image*> imsBottomButttons;

  int reward = 0;
  bool doMoreReward = false;
  static inline int32_t rate_start = 5;
  static inline int32_t rate_hard = 40;
  static constexpr const char* ID_Reward = "Win.Video.Reward";
  static constexpr const char* ID_Close = "Win.Video.Close";

  void Init() override;
  void OnDestroy() override;
  void Set(std::function<void()> onNext);
  static void SetRemoteValues(int32_t rateStart, int32_t rateHard);
  static bool TryHardRate();
  static int CalculateReward();
  void RefreshRewardText();
  void RateSet();
  void Reward();
  void CompleteReward();
  void CloseReward();
  void Next();
  void Back();
  void Rate();
  void OnLanguageChange() override;
  void OnColorChange() override;
  static void DeclareProperties(Props<WinPopup>& p);

 private:
  void RateInit();
  Routine Review();
  std::function<void()> onNext_;
  std::shared_ptr<ReviewTicket> playReviewInfo_;
  bool rewardPending_ = false;  // the video's reward is still to come, once
};

class RatePopup : public BasePopup {
 public:
  Button* buttonRate = nullptr;
  Button* buttonLater = nullptr;
  Button* buttonNever = nullptr;
  Text* textTitle = nullptr;
  Text* textRate = nullptr;
  Text* textLater = nullptr;
  Text* textNever = nullptr;
  Image* imRate = nullptr;
  Image* imLater = nullptr;
  Image* imNever = nullptr;

  static constexpr const char* KEY = "RATE_VALUE";
  static inline int32_t IndexFirst = 10;
  static inline int32_t IndexDelta = 5;

  static void SetIndex(int32_t info);
  void Init() override;
  void Open() override;
  void OnRate();
  void OnLater();
  bool OnBack() override {
    OnLater();
    return true;
  }
  void OnNever();
  void OnLanguageChange() override;
  void OnColorChange() override;
  static void DeclareProperties(Props<RatePopup>& p);
};

// The store page of this game: the platform's link prefix and the application's id.
std::string StorePageUrl();
void OpenStorePage();

}  // namespace strilka
