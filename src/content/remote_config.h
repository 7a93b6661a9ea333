#pragma once

// Values the operators change without a release: the stage sizes of every language, when the rating
// prompt is offered and how often ads may interrupt. Handed to their users from the defaults at once,
// and again after a fetch.

#include <cstdint>
#include <functional>
#include <string>

namespace strilka {

class ConfigService;

struct RemoteConfig {
  static constexpr const char* LIST_VERSION = "0";
  static constexpr const char* INFO_KEY = "Info_0";
  static constexpr const char* INFO_INIT_PATH = "Init/Info_Init";
  static constexpr const char* INFO_RATE_KEY = "Rate_Info";
  static constexpr const char* rate_start = "rate_start";
  static constexpr const char* rate_hard = "rate_hard";
  static constexpr const char* INFO_AD_N = "Ad_N";
  static constexpr const char* ad_deltaT_i = "ad_deltaT_i";
  static constexpr const char* ad_deltaT_r = "ad_deltaT_r";
  static constexpr const char* ad_minSolved = "ad_minSolved";
  // A stage never lists more crosswords than an id can name.
  static constexpr int32_t kMaxStageSize = 10000;

  // Who takes the values besides the crossword cache, set by the program (any may be empty).
  struct Receivers {
    std::function<void(int32_t index)> rate;
    std::function<void(int32_t start, int32_t hard)> win;
    std::function<void(int32_t network, int32_t deltaT_i, int32_t deltaT_r, int32_t minSolved)> ads;
  };

  // `infoInit`: the text of the built-in stage list. `toMainThread` hands the end of the fetch to the
  // frame loop.
  static void SetServices(ConfigService* service, std::string infoInit, Receivers receivers,
                          std::function<void(std::function<void()>)> toMainThread);
  static void Init();
  static void Reset();  // tests

 private:
  static void SetInfo();
  static void Refresh();
};

}  // namespace strilka
