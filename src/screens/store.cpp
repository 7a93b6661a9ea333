/*
 * Offers a rewarded video for currency and shows how much ad-free time is left. A click only
 * starts the video; the payment is a separate action registered with the invoker under ID_Reward,
 * which ends in CompleteReward. That action stays registered from Init until OnDestroy, so a
 * reward can be paid while the screen is hidden. The ad-free countdown is refreshed on the
 * invoker's updates only between OnShow and OnHide.
 */
#include "screens/store.h"

#include "economy/ads_manager.h"
#include "gameplay/log_event.h"
#include "model/text_helper.h"
#include "platform/base/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/containers.h"
#include "runtime/invoker.h"
#include "screens/popups.h"

namespace strilka {

void StoreItem::DeclareProperties(Props<StoreItem>& p) {
  p.Base<Component>();
  p.Enum("type", &StoreItem::itemType, {{"Video", Type::Video}});
  p.Add("reward", &StoreItem::reward, Range{0, 100000});
  p.Add("titleId", &StoreItem::titleId);
  p.Add("panel", &StoreItem::panel);
  p.Add("imBonus0", &StoreItem::imBonus0);
  p.Add("imBonus1", &StoreItem::imBonus1);
  p.Add("button", &StoreItem::button);
  p.Add("imButton", &StoreItem::imButton);
  p.Add("label", &StoreItem::label);
  p.Add("info", &StoreItem::info);
}

void StoreItem::Set(std::function<void(StoreItem&)> onClick) {
  // Old handlers go first, so that a repeated Set does not make one click count twice. The
  // callback is called unchecked and must not be empty.
  ResetItem();
  if (button) button->onClick.Add([this, onClick = std::move(onClick)] { onClick(*this); });
}

void StoreItem::Refresh() {
  if (label) label->SetText(TextHelper::Localize("STORE." + titleId));
  // What the offer pays, from the item itself.
  if (info) info->SetText("+" + std::to_string(reward));
}

void StoreItem::OnColorChange() {
  ColorManager* colors = ColorManager::Instance();
  if (!colors) return;
  if (panel) panel->SetGradient(colors->ActiveGradientPreset().Get("store item panel"));
  if (imButton) imButton->SetGradient(colors->ActiveGradientPreset().Get("store item button"));
  for (Image* im : {imBonus0, imBonus1}) {
    if (im) im->color = colors->ActiveColorPreset().Get("store bonus");
  }
}

void StoreItem::ResetItem() {
  if (button) button->onClick.RemoveAll();
}

void StoreScreen::DeclareProperties(Props<StoreScreen>& p) {
  p.Base<Component>();
  p.Add("imPanel", &StoreScreen::imPanel);
  p.Add("title", &StoreScreen::title);
  p.Add("watchVideoTexts", &StoreScreen::watchVideoTexts);
  p.Add("itemVideo", &StoreScreen::itemVideo);
  p.Add("goNoAds", &StoreScreen::goNoAds);
  p.Add("imNoAds", &StoreScreen::imNoAds);
  p.Add("textNoAdsTime", &StoreScreen::textNoAdsTime);
}

void StoreScreen::Init() {
  if (itemVideo) itemVideo->Set([this](StoreItem& item) { OnClick(item); });
  if (Invoker* invoker = Invoker::Instance()) {
    // The weak handle is tested before any member is read, in case the action outlives the node.
    // The result is kept so that OnDestroy unregisters only if this screen did register.
    registered_ = invoker->Register(
        [this, alive = node().Weak()] {
          if (alive && itemVideo) CompleteReward(*itemVideo);
        },
        ID_Reward);
  }
  OnLanguageChange();
}

void StoreScreen::OnShow() {
  if (itemVideo) itemVideo->Refresh();
  if (Invoker* invoker = Invoker::Instance())
    if (!updateSubscription_) updateSubscription_ = invoker->OnUpdate.Add([this] { Refresh(); });
  // Fills in the time at once instead of waiting for the next update.
  Refresh();
}

void StoreScreen::OnHide() {
  if (Invoker* invoker = Invoker::Instance()) invoker->OnUpdate.Remove(updateSubscription_);
  updateSubscription_ = 0;
}

void StoreScreen::OnDestroy() {
  // A screen can be destroyed while it is showing, and the update handler captures this, so it has
  // to be removed here too.
  OnHide();
  BaseScreen::OnDestroy();
  if (registered_) {
    if (Invoker* invoker = Invoker::Instance()) invoker->Unregister(ID_Reward);
  }
}

std::string StoreScreen::NoAdsText(int64_t remainingTicks) {
  constexpr int64_t kHour = 3600 * BinaryDateTime::kTicksPerSecond;
  // Whole hours, rounded down: 50 h 59 min gives 50, shown as 2 days (50 / 24) and 2 hours (50 %
  // 24). At 59 minutes it is 0, which gives the "< 1" text.
  const int64_t hours = remainingTicks / kHour;
  if (hours < 1) return "< 1 " + TextHelper::Localize("TIME.H");
  return std::to_string(hours / 24) + " " + TextHelper::Localize("TIME.D") + " " +
         std::to_string(hours % 24) + " " + TextHelper::Localize("TIME.H");
}

void StoreScreen::Refresh() {
  // Both values must be ticks on the same local clock. Zero or less means the time has run out,
  // and the block is hidden.
  const int64_t left = UserData::Time::NoAdsTimeDT() - BinaryDateTime::NowLocalTicks();
  if (goNoAds) goNoAds->SetActive(left > 0);
  if (left > 0 && textNoAdsTime) textNoAdsTime->SetText(NoAdsText(left));
}

void StoreScreen::OnLanguageChange() {
  // Entry 0 belongs to the language whose enum value is 1, so the list must follow the enum's
  // order. With no match, all the texts are hidden.
  for (size_t i = 0; i < watchVideoTexts.size(); ++i) {
    if (watchVideoTexts[i])
      watchVideoTexts[i]->node().SetActive(static_cast<int>(i) + 1 == static_cast<int>(Progress::Language));
  }
  if (title) title->SetText(TextHelper::Localize("STORE"));
  if (itemVideo) itemVideo->Refresh();
}

void StoreScreen::OnColorChange() {
  ColorManager* colors = ColorManager::Instance();
  if (!colors) return;
  if (imPanel) imPanel->SetGradient(colors->ActiveGradientPreset().Get("store back panel"));
  if (itemVideo) itemVideo->OnColorChange();
  if (imNoAds) imNoAds->color = colors->ActiveColorPreset().Get("store bonus");
}

void StoreScreen::OnClick(StoreItem& item) {
  if (item.itemType == StoreItem::Type::Video) WatchVideo();
}

void StoreScreen::WatchVideo() {
  AdsManager::IAdRewarded* video = AdsManager::AdR_Store();
  if (video && video->TryShow()) {
    LogEvent::WatchVideoAd("StoreScreen");
    return;
  }
  // Reached when there is no video or it would not show. If another popup is already open, Open
  // returns null and no message appears.
  if (PopupManager* popups = PopupManager::Instance()) {
    if (auto* info = popups->Open<InfoPopup>(1)) info->SetFail();
  }
}

void StoreScreen::CompleteReward(StoreItem& item) {
  Log::D("reward : " + std::to_string(item.reward));
  // Pays the same field that StoreItem::Refresh prints, so the offer and the payment agree.
  UserData::Currency::CurrencyEarn(item.reward);
}

}  // namespace strilka
