#pragma once

// Ads: two rewarded videos and one interstitial over the ad network, each a small state machine, and
// the rule for when an interstitial may interrupt the player. Rewards are invoker actions that the
// screen offering the video registers.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/ads.h"

namespace strilka {

struct AdsManager {
  enum class State { NotLoaded = 0, Loading = 1, Loaded = 2, Showing = 3, FailedToLoad = 4 };

  static constexpr double ADS_FAILTOLOADDELTA = 30.0;
  static constexpr const char* ID_OnInit = "ADS.OnInit";
  static constexpr const char* ID_Refresh = "ADS.Refresh";

  static inline int32_t DeltaTime_I = 180;
  static inline int32_t DeltaTime_R = 90;
  static inline int32_t MinSolved = 1;

  class IAdInterstitial {
   public:
    virtual ~IAdInterstitial() = default;
    virtual State state() const = 0;
    virtual double LastShowedTime() const = 0;
    virtual void Refresh() = 0;
    virtual bool TryShow() = 0;
    virtual void Kill() = 0;
  };
  class IAdRewarded {
   public:
    virtual ~IAdRewarded() = default;
    virtual State state() const = 0;
    virtual double LastShowedTime() const = 0;
    virtual void Refresh() = 0;
    virtual bool TryShow() = 0;
    virtual void Kill() = 0;
    virtual bool IsLoaded() const = 0;
  };

  static void Initialize();
  static void OnInitialize();
  static void Refresh();
  static void SetRemoteValues(const std::string& network, int32_t deltaT_I, int32_t deltaT_r,
                              int32_t minSolved);
  static bool CanShowInterstitialAd();

  static IAdRewarded* AdR_Store();
  static IAdRewarded* AdR_Win();
  static IAdInterstitial* AdI_Play();

  // The ad network and the clock the wrappers read (seconds since start, the engine's unscaled time).
  static void SetService(AdService* service);
  static void SetClock(std::function<double()> clock);
  static double Now();
  static const char* StateName(State s);
  // Back to a fresh start (no network objects, default values).
  static void Reset();
};

struct AdNetwork {
  static void Init();
  static bool IsInited();
  static void OnInit();

  // What both kinds of wrapper share: the unit, its state and times, loading and showing, and the
  // notifications both treat alike.
  class AdUnit : public AdLoadListener {
   public:
    explicit AdUnit(std::string unit) : unit_(std::move(unit)) {}
    void OnAdLoaded(const std::string& unit) override;
    void OnAdFailedToLoad(const std::string& unit, int error, const std::string& message) override;

   protected:
    void Load();
    void Show(AdShowListener* listener);
    void RefreshUnit();
    void LogTryShowFail() const;
    void ShowFailed(const std::string& unit, int error, const std::string& message);
    std::string unit_;
    std::atomic<AdsManager::State> state_{AdsManager::State::NotLoaded};
    std::atomic<double> lastTimeLoad_{0}, lastTimeShow_{0};
    std::atomic<bool> showing_{false};  // a show was asked for and has not ended
  };

  class AdInterstitial : public AdsManager::IAdInterstitial, public AdUnit, public AdShowListener {
   public:
    using AdUnit::AdUnit;
    AdsManager::State state() const override { return state_.load(); }
    double LastShowedTime() const override { return lastTimeShow_.load(); }
    void Refresh() override { RefreshUnit(); }
    bool TryShow() override;
    void Kill() override {}

    void OnShowFailure(const std::string& unit, int error, const std::string& message) override;
    void OnShowStart(const std::string& unit) override;
    void OnShowClick(const std::string&) override {}
    void OnShowComplete(const std::string& unit, AdShowCompletion completion) override;
  };

  class AdRewarded : public AdsManager::IAdRewarded, public AdUnit, public AdShowListener {
   public:
    AdRewarded(std::string unit, std::string rewardId, std::string closeId)
        : AdUnit(std::move(unit)), rewardId_(std::move(rewardId)), closeId_(std::move(closeId)) {}
    AdsManager::State state() const override { return state_.load(); }
    double LastShowedTime() const override { return lastTimeShow_.load(); }
    void Refresh() override { RefreshUnit(); }
    bool TryShow() override;
    void Kill() override {}
    bool IsLoaded() const override { return state() == AdsManager::State::Loaded; }

    void OnShowFailure(const std::string& unit, int error, const std::string& message) override;
    void OnShowStart(const std::string& unit) override;
    void OnShowClick(const std::string&) override {}
    void OnShowComplete(const std::string& unit, AdShowCompletion completion) override;

   private:
    std::string rewardId_, closeId_;
  };
};

// The network's initialisation listener: success is carried to the main thread through the invoker.
class OnInitCAllback : public AdInitListener {
 public:
  void OnInitializationComplete() override;
  void OnInitializationFailed(int error, const std::string& message) override;
};

}  // namespace strilka
