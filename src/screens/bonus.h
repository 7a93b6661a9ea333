#pragma once

// The daily bonus: the seven-day popup and the single button with its fixed 10 lamps. A collection
// opens the next one exactly 24 hours later; missed days never reset the cycle.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "screens/popups.h"

namespace strilka {

class BonusItem : public Component {
 public:
  int day = 0;  // 0–6
  Image* panel = nullptr;
  Node* goReward = nullptr;
  Node* goRewardText = nullptr;
  Node* goDone = nullptr;
  Text* textDays = nullptr;
  bool done = false;

  void Refresh(int activeDay, bool collect);
  void OnLanguageChange();
  void OnColorChange();
  static void DeclareProperties(Props<BonusItem>& p);
};

class BonusPopup : public BasePopup {
 public:
  Button* buttonExit = nullptr;
  Button* buttonCollect = nullptr;
  Text* textExit = nullptr;
  Text* textCollect = nullptr;
  Text* textTitle = nullptr;
  std::vector<Image*> imPanels;
  std::vector<BonusItem*> bonusItems;
  std::vector<float> bonusRewards = {5, 5, 10, 10, 15, 15, 25};  // lamps by day (whole numbers)
  bool collect = false;

  void Init() override;
  void Set(std::function<void()> onExitAction);
  void Open() override;
  void Refresh();
  void RefreshItems();
  void Collect();
  void Exit();
  bool OnBack() override {
    Exit();
    return true;
  }
  void OnLanguageChange() override;
  void OnColorChange() override;
  void Update() override;
  // "23:59:59" for the time left.
  static std::string Countdown(int64_t remainingTicks);
  static void DeclareProperties(Props<BonusPopup>& p);

 private:
  std::function<void()> onExit_;
};

class DailyBonus : public Component {
 public:
  static constexpr int kReward = 10;
  Button* button = nullptr;
  Image* image = nullptr;
  Node* icon = nullptr;
  Text* textTime = nullptr;
  std::vector<std::string> sprites;  // waiting, available
  bool wait = false;

  void Start() override;
  void Update() override;
  void SetButton();
  void OnButton();
  static void DeclareProperties(Props<DailyBonus>& p);
};

}  // namespace strilka
