#pragma once

// The ad network as the game sees it: initialise once, then load and show ad units by name. Every
// answer comes to a listener, possibly on another thread, as a real network's would.

#include <string>

namespace strilka {

enum class AdShowCompletion { Completed, Skipped, Unknown };

class AdInitListener {
 public:
  virtual ~AdInitListener() = default;
  virtual void OnInitializationComplete() = 0;
  virtual void OnInitializationFailed(int error, const std::string& message) = 0;
};

class AdLoadListener {
 public:
  virtual ~AdLoadListener() = default;
  virtual void OnAdLoaded(const std::string& unit) = 0;
  virtual void OnAdFailedToLoad(const std::string& unit, int error, const std::string& message) = 0;
};

class AdShowListener {
 public:
  virtual ~AdShowListener() = default;
  virtual void OnShowFailure(const std::string& unit, int error, const std::string& message) = 0;
  virtual void OnShowStart(const std::string& unit) = 0;
  virtual void OnShowClick(const std::string& unit) = 0;
  virtual void OnShowComplete(const std::string& unit, AdShowCompletion completion) = 0;
};

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void Initialize(const std::string& gameId, bool testMode, AdInitListener* listener) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void Load(const std::string& unit, AdLoadListener* listener) = 0;
  virtual void Show(const std::string& unit, AdShowListener* listener) = 0;
};

}  // namespace strilka
