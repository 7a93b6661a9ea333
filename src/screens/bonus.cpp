/*
 * Runs the daily bonus in two forms, a popup of day cells and a single button with a fixed reward,
 * over one stored time for the next collection. Both measure the wait through Remaining, count it
 * down in Update and, on collecting, earn the lamps and restart the timer under one save. Set
 * decides whether the popup starts collectable; Refresh then watches for the moment the wait ends
 * and repaints the cells.
 */
#include "screens/bonus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim/anim_seq.h"
#include "model/text_helper.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "playerdata/user_data.h"
#include "runtime/audio_manager.h"
#include "runtime/containers.h"

namespace strilka {
namespace {

constexpr int64_t kDay = 24 * 3600 * BinaryDateTime::kTicksPerSecond;

// The wait for the next bonus. A clock set back after a collection would put the next one further than
// a day away; no wait is longer than the day a collection starts, so such a time is brought back to a
// day from now (and kept).
int64_t Remaining() {
  // One reading of the clock serves both the test and the result, so a corrected wait is not cut
  // short by the time between two readings. With the clock set back three hours right after a
  // collection, 27 hours would remain; the stored time is moved to leave 24.
  const int64_t now = BinaryDateTime::NowLocalTicks();
  if (UserData::Time::NextBonusTimeDT() - now > kDay) {
    UserData::Time::NextBonusTime = BinaryDateTime::ToBinary(now + kDay);
    UserData::Time::Save(true);
  }
  return UserData::Time::NextBonusTimeDT() - now;
}
// Strictly below zero: with exactly zero ticks left the popup still counts as waiting and shows
// 00:00:00.
bool Available() {
  return Remaining() < 0;
}
void Show(Node* n, bool on) {
  if (n) n->SetActive(on);
}

}  // namespace

void BonusItem::DeclareProperties(Props<BonusItem>& p) {
  p.Base<Component>();
  p.Add("day", &BonusItem::day, Range{0, 6});
  p.Add("panel", &BonusItem::panel);
  p.Add("goReward", &BonusItem::goReward);
  p.Add("goRewardText", &BonusItem::goRewardText);
  p.Add("goDone", &BonusItem::goDone);
  p.Add("textDays", &BonusItem::textDays);
}

// With activeDay 2, days 0 and 1 show as done, day 2 takes the level gradient only while it can be
// collected, and days 3 to 6 are grey. Without a ColorManager a panel due for the level gradient
// keeps what it had.
void BonusItem::Refresh(int activeDay, bool collectNow) {
  done = day < activeDay;
  Show(goReward, day >= activeDay);
  Show(goRewardText, !done);
  Show(goDone, done);
  if (!panel) return;
  ColorManager* colors = ColorManager::Instance();
  if (done || (collectNow && day == activeDay)) {
    if (colors) panel->SetGradient(colors->ActiveGradientPreset().Get("level"));
  } else {
    panel->SetGradient(Source::Gradients().Get("bonus item grey"));
  }
}

void BonusItem::OnLanguageChange() {
  if (textDays) textDays->SetText(TextHelper::Localize("DAY") + " " + std::to_string(day + 1));
}

void BonusItem::OnColorChange() {
  if (ColorManager* colors = ColorManager::Instance())
    if (panel) panel->SetGradient(colors->ActiveGradientPreset().Get("level"));
}

void BonusPopup::DeclareProperties(Props<BonusPopup>& p) {
  p.Base<Component>();
  p.Add("animSeq", &BonusPopup::animSeq);
  p.Add("buttonExit", &BonusPopup::buttonExit);
  p.Add("buttonCollect", &BonusPopup::buttonCollect);
  p.Add("textExit", &BonusPopup::textExit);
  p.Add("textCollect", &BonusPopup::textCollect);
  p.Add("textTitle", &BonusPopup::textTitle);
  p.Add("imPanels", &BonusPopup::imPanels);
  p.Add("bonusItems", &BonusPopup::bonusItems);
  p.Add("bonusRewards", &BonusPopup::bonusRewards);
}

void BonusPopup::Init() {
  if (buttonExit) buttonExit->onClick.Add([this] { Exit(); });
  if (buttonCollect) buttonCollect->onClick.Add([this] { Collect(); });
}

// Writes the COLLECT label itself because Refresh returns at once when collect is true; otherwise
// Refresh fills the same label with the countdown.
void BonusPopup::Set(std::function<void()> onExitAction) {
  onExit_ = std::move(onExitAction);
  collect = Available();
  if (buttonCollect) buttonCollect->interactable = collect;
  if (collect && textCollect) textCollect->SetText(TextHelper::Localize("COLLECT"));
  Refresh();
  RefreshItems();
}

void BonusPopup::Open() {
  BasePopup::Open();
  AudioManager::Play("max8", 0.5f);
}

std::string BonusPopup::Countdown(int64_t remainingTicks) {
  // Whole seconds, rounded down: 3725 seconds give 01:02:05. The hours are not wrapped, so a full
  // day reads 24:00:00.
  const int64_t seconds = remainingTicks / BinaryDateTime::kTicksPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

// Does nothing once collect is true, so the call from Update switches the button, label and cells
// over just once, when the wait has run out.
void BonusPopup::Refresh() {
  if (collect) return;
  const int64_t left = Remaining();
  if (left < 0) {
    collect = true;
    if (buttonCollect) buttonCollect->interactable = true;
    if (textCollect) textCollect->SetText(TextHelper::Localize("COLLECT"));
    RefreshItems();
  } else if (textCollect) {
    textCollect->SetText(Countdown(left));
  }
}

void BonusPopup::Update() {
  Refresh();
}

void BonusPopup::RefreshItems() {
  for (BonusItem* item : bonusItems) {
    if (item) item->Refresh(UserData::Time::BonusDay, collect);
  }
}

void BonusPopup::Collect() {
  // A second press before the button is disabled (or a stale tap) collects nothing twice.
  if (!collect) return;
  // Read before ResetBonusTime runs, and clamped because it indexes the rewards: a stored 9 pays
  // as day 6.
  const int day = std::clamp(UserData::Time::BonusDay, 0, 6);
  {
    UserData::OneSave once;  // the lamps and the timer that stops a second collection
    if (static_cast<size_t>(day) < bonusRewards.size())
      UserData::Currency::CurrencyEarn(static_cast<int>(std::lround(bonusRewards[static_cast<size_t>(day)])));
    UserData::Time::ResetBonusTime();
  }
  // Cleared before Refresh, which would otherwise return early and leave the COLLECT label where
  // the new countdown belongs.
  collect = false;
  if (buttonCollect) buttonCollect->interactable = false;
  Refresh();
  RefreshItems();
  AudioManager::Play("confirm2", 0.75f);
  Vibro::TapPopVibrate();
}

// The exit button and OnBack both end here; the caller's action runs last, after the popup has
// been told to hide.
void BonusPopup::Exit() {
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
  AudioManager::Play("min8", 0.5f);
  ClickEffect();
  if (onExit_) onExit_();
}

void BonusPopup::OnLanguageChange() {
  if (textExit) textExit->SetText(TextHelper::Localize("BACK"));
  if (textTitle) textTitle->SetText(TextHelper::Localize("DAILY"));
  for (BonusItem* item : bonusItems) {
    if (item) item->OnLanguageChange();
  }
}

void BonusPopup::OnColorChange() {
  if (ColorManager* colors = ColorManager::Instance()) {
    if (!imPanels.empty() && imPanels[0])
      imPanels[0]->SetGradient(colors->ActiveGradientPreset().Get("win button"));
    if (imPanels.size() > 1 && imPanels[1])
      imPanels[1]->SetGradient(colors->ActiveGradientPreset().Get("buy word"));
  }
  for (BonusItem* item : bonusItems) {
    if (item) item->OnColorChange();
  }
}

void DailyBonus::DeclareProperties(Props<DailyBonus>& p) {
  p.Base<Component>();
  p.Add("button", &DailyBonus::button);
  p.Add("image", &DailyBonus::image);
  p.Add("icon", &DailyBonus::icon);
  p.Add("textTime", &DailyBonus::textTime);
  p.Add("sprites", &DailyBonus::sprites);
}

void DailyBonus::Start() {
  if (button) button->onClick.Add([this] { OnButton(); });
  // The button becomes available with one second or less left, while the popup waits until the
  // time has passed. The countdown on the button therefore never shows less than 00:00:01.
  wait = Remaining() > BinaryDateTime::kTicksPerSecond;
  SetButton();
}

void DailyBonus::SetButton() {
  if (button) button->interactable = !wait;
  if (image && sprites.size() >= 2) image->sprite = sprites[wait ? 0 : 1];
  Show(icon, !wait);
  if (textTime) textTime->node().SetActive(wait);
}

void DailyBonus::Update() {
  if (!wait) return;
  const int64_t left = Remaining();
  if (left > BinaryDateTime::kTicksPerSecond) {
    if (textTime) textTime->SetText(BonusPopup::Countdown(left));
  } else {
    wait = false;
    SetButton();
  }
}

// Pays nothing itself: the lamps come from the callback handed to the info popup. Without a popup
// manager or an info popup the press has no effect.
void DailyBonus::OnButton() {
  PopupManager* popups = PopupManager::Instance();
  InfoPopup* info = popups ? popups->Open<InfoPopup>(1) : nullptr;
  if (!info) return;
  info->Set(TextHelper::Popup::GetDailyBonus(kReward), [this] {
    if (wait) return;  // collected already
    {
      UserData::OneSave once;
      UserData::Currency::CurrencyEarn(kReward);
      UserData::Time::ResetBonusTime();
    }
    wait = true;
    SetButton();
  });
}

}  // namespace strilka
