#pragma once

// The ad network double for tests: it answers nothing by itself; the test answers each request, from
// whichever thread it likes, and reads what was asked.

#include <mutex>
#include <string>
#include <vector>

#include "platform/services/ads.h"

namespace strilka {

class ScriptedAds : public AdService {
 public:
  void Initialize(const std::string& gameId, bool testMode, AdInitListener* listener) override {
    std::lock_guard lock(mutex_);
    asked.push_back("init " + gameId + (testMode ? " test" : ""));
    init = listener;
  }
  bool IsInitialized() const override { return initialized; }
  void Load(const std::string& unit, AdLoadListener* listener) override {
    std::lock_guard lock(mutex_);
    asked.push_back("load " + unit);
    loads.emplace_back(unit, listener);
  }
  void Show(const std::string& unit, AdShowListener* listener) override {
    std::lock_guard lock(mutex_);
    asked.push_back("show " + unit);
    shows.emplace_back(unit, listener);
  }
  // The latest listener of a unit's load or show.
  AdLoadListener* LoadOf(const std::string& unit) {
    std::lock_guard lock(mutex_);
    for (auto it = loads.rbegin(); it != loads.rend(); ++it)
      if (it->first == unit) return it->second;
    return nullptr;
  }
  AdShowListener* ShowOf(const std::string& unit) {
    std::lock_guard lock(mutex_);
    for (auto it = shows.rbegin(); it != shows.rend(); ++it)
      if (it->first == unit) return it->second;
    return nullptr;
  }
  std::vector<std::string> Asked() {
    std::lock_guard lock(mutex_);
    return asked;
  }

  bool initialized = false;
  AdInitListener* init = nullptr;
  std::vector<std::pair<std::string, AdLoadListener*>> loads;
  std::vector<std::pair<std::string, AdShowListener*>> shows;
  std::vector<std::string> asked;

 private:
  std::mutex mutex_;
};

}  // namespace strilka
