/*
 * Loads and shows one interstitial and two rewarded ads through an AdService, and decides when an
 * interstitial may interrupt. Initialize registers two actions with the Invoker and starts the
 * service; its completion runs OnInit, which creates the wrappers and publishes them through the
 * AdR and AdI getters. Each wrapper moves through the load and show states as the service calls it
 * back, and the end of a show asks for a refresh by id. All parts share one static AdsState, which
 * also supplies the clock.
 */
#include "economy/ads_manager.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/services/build_settings.h"
#include "playerdata/user_data.h"
#include "runtime/invoker.h"

namespace strilka {
namespace {

// Counts from the first call, on a clock that changes to the system time do not move.
double SteadySeconds() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Everything the two static services keep, in one place a test can reset.
struct AdsState {
  AdService* service = nullptr;
  std::function<double()> clock = SteadySeconds;
  std::unique_ptr<AdNetwork::AdRewarded> store, win;
  std::unique_ptr<AdNetwork::AdInterstitial> play;
  // Non-owning views of the wrappers above, null until OnInitialize fills them; callers of the
  // getters must check for null.
  AdsManager::IAdRewarded* publishedStore = nullptr;
  AdsManager::IAdRewarded* publishedWin = nullptr;
  AdsManager::IAdInterstitial* publishedPlay = nullptr;
  OnInitCAllback initListener;
};

AdsState& S() {
  static AdsState s;
  return s;
}

// Exists for its initializer, which hooks Reset into the process-wide reset.
const bool kReset = ProcessState::OnReset([] { AdsManager::Reset(); });

// An empty id means there is nothing to run; without an Invoker the call does nothing.
void Execute(const std::string& id) {
  if (id.empty()) return;
  if (Invoker* invoker = Invoker::Instance()) invoker->Execute(id);
}

}  // namespace

// --- AdsManager ---

void AdsManager::SetService(AdService* service) {
  S().service = service;
}

void AdsManager::SetClock(std::function<double()> clock) {
  // An empty function brings the default clock back, so Now can call it unchecked.
  S().clock = clock ? std::move(clock) : SteadySeconds;
}

double AdsManager::Now() {
  return S().clock();
}

const char* AdsManager::StateName(State s) {
  switch (s) {
    case State::NotLoaded:
      return "NotLoaded";
    case State::Loading:
      return "Loading";
    case State::Loaded:
      return "Loaded";
    case State::Showing:
      return "Showing";
    case State::FailedToLoad:
      return "FailedToLoad";
  }
  return "?";
}

void AdsManager::Reset() {
  AdsState& s = S();
  // Cleared before the owners below are destroyed, so that the getters do not hand out freed
  // wrappers.
  s.publishedStore = s.publishedWin = nullptr;
  s.publishedPlay = nullptr;
  s.store.reset();
  s.win.reset();
  s.play.reset();
  s.service = nullptr;
  s.clock = SteadySeconds;
  // The same numbers as the remote configuration's built-in defaults.
  DeltaTime_I = 180;
  DeltaTime_R = 90;
  MinSolved = 1;
}

void AdsManager::Initialize() {
  AdNetwork::Init();
  if (Invoker* invoker = Invoker::Instance()) invoker->Register([] { AdsManager::Refresh(); }, ID_Refresh);
}

void AdsManager::OnInitialize() {
  AdsState& s = S();
  s.publishedStore = s.store.get();
  s.publishedWin = s.win.get();
  s.publishedPlay = s.play.get();
}

// Also the retry path for a failed start: while the service is not initialized, it starts over
// instead of refreshing units.
void AdsManager::Refresh() {
  if (!AdNetwork::IsInited()) {
    Log::D("ADS TRY NEW INIT");
    Initialize();
    return;
  }
  for (auto* r : {AdR_Store(), AdR_Win()}) {
    if (r) r->Refresh();
  }
  if (IAdInterstitial* i = AdI_Play()) i->Refresh();
}

void AdsManager::SetRemoteValues(const std::string&, int32_t deltaT_I, int32_t deltaT_r, int32_t minSolved) {
  DeltaTime_I = deltaT_I;
  DeltaTime_R = deltaT_r;
  MinSolved = minSolved;
}

// Every condition must hold. With intervals of 180 and 90, at time 400 an interstitial shown at
// 200 passes (200 seconds ago), but a rewarded ad shown at 330 blocks it (70 seconds ago); from
// 420 on both pass.
bool AdsManager::CanShowInterstitialAd() {
  if (!AdNetwork::IsInited()) return false;
  if (BinaryDateTime::NowLocalTicks() < UserData::Time::NoAdsTimeDT()) return false;
  if (UserData::Progress::SolvedCount() < MinSolved) return false;
  const double now = Now();
  IAdInterstitial* play = AdI_Play();
  // With no published wrapper the last show counts as time 0, so the interval runs from the
  // clock's start.
  if (now - (play ? play->LastShowedTime() : 0) < DeltaTime_I) return false;
  double rewarded = 0;
  for (auto* r : {AdR_Store(), AdR_Win()}) {
    // The later of the two rewarded shows counts.
    if (r) rewarded = std::max(rewarded, r->LastShowedTime());
  }
  return now - rewarded >= DeltaTime_R;
}

AdsManager::IAdRewarded* AdsManager::AdR_Store() {
  return S().publishedStore;
}
AdsManager::IAdRewarded* AdsManager::AdR_Win() {
  return S().publishedWin;
}
AdsManager::IAdInterstitial* AdsManager::AdI_Play() {
  return S().publishedPlay;
}

// --- AdNetwork ---

void AdNetwork::Init() {
  // Registered before the service starts, so that a completion reported during Initialize already
  // finds its action.
  if (Invoker* invoker = Invoker::Instance())
    invoker->Register([] { AdNetwork::OnInit(); }, AdsManager::ID_OnInit);
  AdsState& s = S();
  if (!s.service) return;
  // Without the setting the id is empty, which the network refuses in its own way.
  s.service->Initialize(BuildSettings::Current().Get("ads.gameId"), false, &s.initListener);
}

bool AdNetwork::IsInited() {
  return S().service && S().service->IsInitialized();
}

void AdNetwork::OnInit() {
  AdsState& s = S();
  // The network keeps the wrappers as listeners of its pending loads and shows: a second start-up (the
  // developer reset) keeps them rather than freeing what the network is about to call.
  if (!s.store) s.store = std::make_unique<AdRewarded>("rewardedVideo", "Store.Video.Reward", "");
  if (!s.win) s.win = std::make_unique<AdRewarded>("WinReward", "Win.Video.Reward", "Win.Video.Close");
  if (!s.play) s.play = std::make_unique<AdInterstitial>("video");
  s.store->Refresh();
  s.play->Refresh();
  // Published only now that all three wrappers exist.
  AdsManager::OnInitialize();
  if (Invoker* invoker = Invoker::Instance()) invoker->Unregister(AdsManager::ID_OnInit);
}

void OnInitCAllback::OnInitializationComplete() {
  Log::D("ADS INITED");
  Execute(AdsManager::ID_OnInit);
}

// Only logs; a new attempt comes from the next AdsManager::Refresh, which finds the service not
// initialized.
void OnInitCAllback::OnInitializationFailed(int error, const std::string& message) {
  engine_log::Error("ADS INIT FAIL: " + std::to_string(error) + "\n" + message);
}

// --- the wrappers ---

void AdNetwork::AdUnit::Load() {
  // Set before the service is called, so that a result reported from inside Load is not
  // overwritten by Loading.
  state_ = AdsManager::State::Loading;
  lastTimeLoad_ = AdsManager::Now();
  Log::D("Loading Ad: " + unit_);
  if (AdService* service = S().service) service->Load(unit_, this);
}

// Does not check the state itself; both TryShow methods call it only when the unit is Loaded.
void AdNetwork::AdUnit::Show(AdShowListener* listener) {
  state_ = AdsManager::State::Showing;
  lastTimeShow_ = AdsManager::Now();
  showing_ = true;
  Log::D("Showing Ad: " + unit_);
  if (AdService* service = S().service) service->Show(unit_, listener);
}

// Starts a load only for a unit that has none, or whose failure has waited long enough. The wait
// counts from the start of the last load, also after a failed show, so an ad loaded long ago can
// be reloaded at once. Loading, Loaded and Showing are left alone.
void AdNetwork::AdUnit::RefreshUnit() {
  const AdsManager::State s = state_.load();
  if (s == AdsManager::State::NotLoaded ||
      (s == AdsManager::State::FailedToLoad &&
       AdsManager::Now() - lastTimeLoad_.load() > AdsManager::ADS_FAILTOLOADDELTA)) {
    Load();
  }
}

void AdNetwork::AdUnit::LogTryShowFail() const {
  Log::D("Try Show Ad Fail: " + unit_ + " - " + AdsManager::StateName(state_.load()));
}

void AdNetwork::AdUnit::OnAdLoaded(const std::string& unit) {
  if (unit == unit_) state_ = AdsManager::State::Loaded;
}

void AdNetwork::AdUnit::OnAdFailedToLoad(const std::string& unit, int error, const std::string& message) {
  if (unit != unit_) return;
  state_ = AdsManager::State::FailedToLoad;
  engine_log::Error("Load Ad Error: " + unit + " - " + std::to_string(error) + "\n" + message);
}

void AdNetwork::AdUnit::ShowFailed(const std::string& unit, int error, const std::string& message) {
  if (unit != unit_) return;
  // Cleared so that a completion reported after the failure pays no reward.
  showing_ = false;
  state_ = AdsManager::State::FailedToLoad;
  engine_log::Error("Show Ad Error: " + unit + " - " + std::to_string(error) + "\n" + message);
}

bool AdNetwork::AdInterstitial::TryShow() {
  // Being loaded is not enough here: the time and progress limits apply too.
  if (state_.load() == AdsManager::State::Loaded && AdsManager::CanShowInterstitialAd()) {
    Show(this);
    return true;
  }
  LogTryShowFail();
  return false;
}

void AdNetwork::AdInterstitial::OnShowFailure(const std::string& unit, int error,
                                              const std::string& message) {
  ShowFailed(unit, error, message);
}

void AdNetwork::AdInterstitial::OnShowStart(const std::string& unit) {
  if (unit != unit_) return;
  // The unit is free again as soon as the show starts, so the refresh can load the next ad while
  // this one plays.
  state_ = AdsManager::State::NotLoaded;
  Execute(AdsManager::ID_Refresh);
}

void AdNetwork::AdInterstitial::OnShowComplete(const std::string& unit, AdShowCompletion) {
  // Leaves the state alone, because it may already describe the next ad, requested in OnShowStart.
  if (unit == unit_) showing_ = false;
}

bool AdNetwork::AdRewarded::TryShow() {
  // No interval limits apply, unlike for the interstitial.
  if (state_.load() == AdsManager::State::Loaded) {
    Show(this);
    return true;
  }
  LogTryShowFail();
  // A refused attempt also prompts a load, so that a later one may succeed.
  RefreshUnit();
  return false;
}

void AdNetwork::AdRewarded::OnShowFailure(const std::string& unit, int error, const std::string& message) {
  ShowFailed(unit, error, message);
}

void AdNetwork::AdRewarded::OnShowStart(const std::string& unit) {
  if (unit == unit_) state_ = AdsManager::State::NotLoaded;
}

void AdNetwork::AdRewarded::OnShowComplete(const std::string& unit, AdShowCompletion completion) {
  if (unit != unit_) return;
  // One show ends once: a second report of the same show (or one after a failure) pays nothing.
  if (!showing_.exchange(false)) return;
  // Only a completed view runs the reward action; any other ending runs the close action, if the
  // wrapper has one.
  Execute(completion == AdShowCompletion::Completed ? rewardId_ : closeId_);
  // Set before the refresh, since RefreshUnit passes over a unit still marked as Showing.
  state_ = AdsManager::State::NotLoaded;
  Execute(AdsManager::ID_Refresh);
}

}  // namespace strilka
