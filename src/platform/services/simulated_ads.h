#pragma once

// An ad network that behaves like a real one without being one: initialisation, loads and shows answer
// later on a thread of their own, some loads find no ad, and showing hands a full-screen ad to the game's
// overlay, which tells how it ended.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/ads.h"

namespace strilka {

struct SimulatedAdsSettings {
  double initDelay = 0.5;    // seconds until initialisation completes
  double loadLatency = 1.0;  // seconds a load takes
  double fill = 1.0;         // share of loads that find an ad (0: none does)
  bool showFails = false;    // every show fails
  int seconds = 5;           // how long an ad runs before it can be closed
};

class SimulatedAds : public AdService {
 public:
  // Shows an ad over everything, on the main thread; `ended(watched)` is called once when it is closed.
  using Presenter =
      std::function<void(const std::string& unit, int seconds, std::function<void(bool watched)> ended)>;
  // `toMainThread` runs a function on the game's main thread (through its frame loop).
  SimulatedAds(SimulatedAdsSettings settings, Presenter present,
               std::function<void(std::function<void()>)> toMainThread);
  ~SimulatedAds() override;

  void Initialize(const std::string& gameId, bool testMode, AdInitListener* listener) override;
  bool IsInitialized() const override;
  void Load(const std::string& unit, AdLoadListener* listener) override;
  void Show(const std::string& unit, AdShowListener* listener) override;

 private:
  void After(double seconds, std::function<void()> fn);
  void Loop();
  struct Job {
    std::chrono::steady_clock::time_point due;
    uint64_t order;
    std::function<void()> fn;
    bool operator>(const Job& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  SimulatedAdsSettings settings_;
  Presenter present_;
  std::function<void(std::function<void()>)> toMainThread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Job, std::vector<Job>, std::greater<>> jobs_;
  uint64_t order_ = 0;
  bool stopping_ = false;
  bool initialized_ = false;
  std::mt19937 random_{20261223};
  std::thread worker_;
};

}  // namespace strilka
