/*
 * Runs the popup shown after a solved crossword and the older one that asks for a rating. Set
 * prepares the win popup for each use: it reads the reward, offers the video if one is loaded and
 * decides on the rate button. Reward shows the video, and its outcome comes back through the
 * Invoker, by id, to CompleteReward or CloseReward. Both popups keep the player's answer in
 * Preferences, each under its own key. Init must have run before taps or video results can arrive.
 */
#include "screens/win_popup.h"

#include "anim/anim_seq.h"
#include "content/cached_data.h"
#include "economy/ads_manager.h"
#include "gameplay/board.h"
#include "gameplay/log_event.h"
#include "model/text_helper.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/services/build_settings.h"
#include "platform/services/device.h"
#include "platform/services/preferences.h"
#include "platform/services/review.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/audio_manager.h"
#include "runtime/invoker.h"
#include "screens/navigation.h"

namespace strilka {
namespace {

constexpr const char* kRateDone = "rate_done";

Device* TheDevice() {
  Invoker* invoker = Invoker::Instance();
  return invoker ? invoker->engine().device : nullptr;
}

void Show(Button* b, bool on) {
  if (b) b->node().SetActive(on);
}

}  // namespace

std::string StorePageUrl() {
  Device* device = TheDevice();
  const std::string id = device ? device->ApplicationId() : BuildSettings::Current().Get("app.id");
  return BuildSettings::Current().Get("store.pageUrl") + id;
}

void OpenStorePage() {
  if (Device* device = TheDevice()) device->OpenUrl(StorePageUrl());
}

// The win popup.

void WinPopup::DeclareProperties(Props<WinPopup>& p) {
  p.Base<Component>();
  p.Add("animSeq", &WinPopup::animSeq);
  p.Add("buttonBack", &WinPopup::buttonBack);
  p.Add("buttonNext", &WinPopup::buttonNext);
  p.Add("buttonReward", &WinPopup::buttonReward);
  p.Add("buttonRate", &WinPopup::buttonRate);
  p.Add("textBack", &WinPopup::textBack);
  p.Add("textNext", &WinPopup::textNext);
  p.Add("textGetReward", &WinPopup::textGetReward);
  p.Add("textReward", &WinPopup::textReward);
  p.Add("textSolved", &WinPopup::textSolved);
  p.Add("textRate", &WinPopup::textRate);
  p.Add("imColored", &WinPopup::imColored);
  p.Add("imsBottomButttons", &WinPopup::imsBottomButttons);
}

void WinPopup::Init() {
  if (buttonBack) buttonBack->onClick.Add([this] { Back(); });
  if (buttonNext) buttonNext->onClick.Add([this] { Next(); });
  if (buttonReward) buttonReward->onClick.Add([this] { Reward(); });
  if (buttonRate) buttonRate->onClick.Add([this] { Rate(); });
  // Both callbacks capture this, so OnDestroy has to unregister the two ids, or the Invoker would
  // be left with calls into a popup that is gone.
  if (Invoker* invoker = Invoker::Instance()) {
    invoker->Register([this] { CompleteReward(); }, ID_Reward);
    invoker->Register([this] { CloseReward(); }, ID_Close);
  }
  RateInit();
}

void WinPopup::OnDestroy() {
  BasePopup::OnDestroy();
  if (Invoker* invoker = Invoker::Instance()) {
    invoker->Unregister(ID_Reward);
    invoker->Unregister(ID_Close);
  }
}

void WinPopup::RateInit() {
  Preferences& prefs = Preferences::Instance();
  if (UserData::LastVersion() <= 1 && prefs.GetInt(RatePopup::KEY, 10000) <= 99999)
    prefs.SetInt(kRateDone, 1);
}

void WinPopup::SetRemoteValues(int32_t rateStart, int32_t rateHard) {
  rate_start = rateStart;
  rate_hard = rateHard;
}

int WinPopup::CalculateReward() {
  return Progress::WinReward(CachedData::CrosswordId.Stage);
}

void WinPopup::Set(std::function<void()> onNext) {
  onNext_ = std::move(onNext);
  AdsManager::IAdRewarded* ad = AdsManager::AdR_Win();
  Show(buttonReward, ad && ad->IsLoaded());
  // Clears what the last use left behind: the tripled state and a video still awaited. This has to
  // come before RefreshRewardText, which would otherwise show three times the new reward.
  doMoreReward = false;
  rewardPending_ = false;
  // Paid already, with the solve (Progress::MarkSolved): shown here.
  reward = CalculateReward();
  RefreshRewardText();
  RateSet();
}

void WinPopup::RefreshRewardText() {
  // With a reward of 5 this reads x5, and x15 after the video. CompleteReward then earns only 10,
  // because the first 5 were paid with the solve.
  if (textReward) textReward->SetText("x" + std::to_string(doMoreReward ? reward * 3 : reward));
}

void WinPopup::RateSet() {
  // The limit is strict: with rate_start at 5 the button stays hidden at 5 solved crosswords and
  // appears at 6. TryHardRate differs, as it acts once the count reaches rate_hard itself.
  Show(buttonRate,
       Preferences::Instance().GetInt(kRateDone, 0) == 0 && rate_start < UserData::Progress::SolvedCount());
}

void WinPopup::Reward() {
  doMoreReward = false;
  AdsManager::IAdRewarded* ad = AdsManager::AdR_Win();
  // The flag goes up only when TryShow reports success, so a reward call without a video pays
  // nothing.
  if (ad && ad->TryShow()) {
    rewardPending_ = true;
    LogEvent::WatchVideoAd("WinPopup");
  }
}

void WinPopup::CompleteReward() {
  // One video pays once, however often the network says it was watched.
  if (!rewardPending_) return;
  rewardPending_ = false;
  doMoreReward = true;
  UserData::Currency::CurrencyEarn(reward * 2);
  RefreshRewardText();
  Show(buttonReward, false);
  engine_log::Plain("Win Ad Reward : " + std::to_string(reward * 2));
}

void WinPopup::CloseReward() {
  // With the flag down a later reward call pays nothing, and the button stays hidden until Set
  // finds another video loaded.
  rewardPending_ = false;
  Show(buttonReward, false);
}

void WinPopup::Next() {
  // A second tap while the popup closes leads nowhere twice.
  std::function<void()> next = std::move(onNext_);
  // A moved-from std::function may still hold something, so it is emptied by hand. Doing this
  // before the call also keeps a new callback that the call itself may install through Set.
  onNext_ = nullptr;
  if (next) next();
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
  ClickEffect();
}

void WinPopup::Back() {
  // Dropped first, so a tap on Next while the popup closes cannot move the game on after the
  // player chose to leave.
  onNext_ = nullptr;
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
  if (MenuManager* menu = MenuManager::Instance()) menu->Back();
  ClickEffect();
}

void WinPopup::Rate() {
  if (Invoker* invoker = Invoker::Instance()) invoker->StartCor(Review());
  // Marked at once, without waiting for Review, so a review that fails or is dismissed does not
  // bring the request back.
  Preferences::Instance().SetInt(kRateDone, 1);
  Show(buttonRate, false);
}

// Tries the review service and opens the store page instead when there is no service, no ticket or
// an error from either step. It can run over many frames and uses a member of the popup, so the
// popup has to live until it ends.
Routine WinPopup::Review() {
  ReviewService* service = ReviewService::Instance();
  if (!service) {
    OpenStorePage();
    co_return;
  }
  struct Answer {
    bool done = false;
    std::shared_ptr<ReviewTicket> ticket;
    std::string error;
  };
  // Shared with the callback, because the answer may arrive in a later frame and each side must
  // keep it alive. The flag done is set last, after the other fields, since WaitUntil watches only
  // that.
  auto asked = std::make_shared<Answer>();
  service->RequestReviewFlow([asked](std::shared_ptr<ReviewTicket> ticket, std::string error) {
    asked->ticket = std::move(ticket);
    asked->error = std::move(error);
    asked->done = true;
  });
  co_await WaitUntil([asked] { return asked->done; });
  if (!asked->error.empty() || !asked->ticket) {
    OpenStorePage();
    co_return;
  }
  // The launch gets the ticket by dereferencing this pointer, so the member holds it until the
  // flow has answered.
  playReviewInfo_ = asked->ticket;
  auto flow = std::make_shared<Answer>();
  service->LaunchReviewFlow(*playReviewInfo_, [flow](std::string error) {
    flow->error = std::move(error);
    flow->done = true;
  });
  co_await WaitUntil([flow] { return flow->done; });
  playReviewInfo_.reset();
  if (!flow->error.empty()) OpenStorePage();
}

// Asks for a review without a tap on the button. False means that nothing was started or marked,
// so the caller can go on as usual.
bool WinPopup::TryHardRate() {
  if (Preferences::Instance().GetInt(kRateDone, 0) > 0) return false;
  if (UserData::Progress::SolvedCount() < rate_hard) return false;
  PopupManager* popups = PopupManager::Instance();
  WinPopup* win = popups ? popups->Get<WinPopup>() : nullptr;
  if (!win) return false;
  win->Rate();
  return true;
}

void WinPopup::OnLanguageChange() {
  if (textBack) textBack->SetText(TextHelper::Localize("BACK"));
  if (textNext) textNext->SetText(TextHelper::Localize("NEXT"));
  if (textGetReward) textGetReward->SetText(TextHelper::Localize("WIN.TRIPLE"));
  if (textSolved) textSolved->SetText(TextHelper::Localize("SOLVED"));
  if (textRate) textRate->SetText(TextHelper::Localize("RATE.B"));
}

void WinPopup::OnColorChange() {
  if (imColored) imColored->SetGradient(ThemeGradient("buy word"));
  for (Image* im : imsBottomButttons) {
    if (im) im->SetGradient(ThemeGradient("win button"));
  }
}

// The rating prompt.

void RatePopup::DeclareProperties(Props<RatePopup>& p) {
  p.Base<Component>();
  p.Add("animSeq", &RatePopup::animSeq);
  p.Add("buttonRate", &RatePopup::buttonRate);
  p.Add("buttonLater", &RatePopup::buttonLater);
  p.Add("buttonNever", &RatePopup::buttonNever);
  p.Add("textTitle", &RatePopup::textTitle);
  p.Add("textRate", &RatePopup::textRate);
  p.Add("textLater", &RatePopup::textLater);
  p.Add("textNever", &RatePopup::textNever);
  p.Add("imRate", &RatePopup::imRate);
  p.Add("imLater", &RatePopup::imLater);
  p.Add("imNever", &RatePopup::imNever);
}

// Both numbers travel in one value: 10005 gives IndexFirst 10 and IndexDelta 5, which are also the
// defaults. A delta can thus be 999 at most.
void RatePopup::SetIndex(int32_t info) {
  IndexFirst = info / 1000;
  IndexDelta = info % 1000;
}

void RatePopup::Init() {
  if (buttonRate) buttonRate->onClick.Add([this] { OnRate(); });
  if (buttonLater) buttonLater->onClick.Add([this] { OnLater(); });
  if (buttonNever) buttonNever->onClick.Add([this] { OnNever(); });
}

void RatePopup::Open() {
  BasePopup::Open();
  AudioManager::Play("max8", 0.5f);
}

void RatePopup::OnRate() {
  OpenStorePage();
  Preferences::Instance().SetInt(KEY, 1000000);
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
  ClickEffect();
}

void RatePopup::OnLater() {
  Preferences& prefs = Preferences::Instance();
  // Each delay moves the stored mark on by IndexDelta: with nothing stored yet, 10 + 5 gives 15,
  // and the next delay gives 20. OnBack comes here too, so leaving the popup counts as Later.
  prefs.SetInt(KEY, prefs.GetInt(KEY, IndexFirst) + IndexDelta);
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
  AudioManager::Play("min8", 0.5f);
  ClickEffect();
}

void RatePopup::OnNever() {
  Preferences::Instance().SetInt(KEY, 1000000);
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
  AudioManager::Play("min8", 0.5f);
  ClickEffect();
}

void RatePopup::OnLanguageChange() {
  if (textTitle) textTitle->SetText(TextHelper::Localize("RATE.T"));
  if (textRate) textRate->SetText(TextHelper::Localize("RATE"));
  if (textLater) textLater->SetText(TextHelper::Localize("LATER"));
  if (textNever) textNever->SetText(TextHelper::Localize("NEVER"));
}

void RatePopup::OnColorChange() {
  if (imRate) imRate->SetGradient(ThemeGradient("buy word"));
  if (imLater) imLater->SetGradient(ThemeGradient("win button"));
  if (imNever) imNever->SetGradient(ThemeGradient("win button"));
}

}  // namespace strilka
