/*
 * Reads the stage list and the integer settings from a ConfigService, checks each value, and
 * passes what is usable to CachedData and the receivers. SetServices must come before Init, which
 * registers the defaults, applies the values once, then starts a fetch. When the fetch succeeds
 * and its values activate, SetInfo runs the same path again. One static State holds the last
 * accepted values, so a bad fetched value leaves its predecessor in force.
 */
#include "content/remote_config.h"

#include <limits>
#include <map>

#include "content/cached_data.h"
#include "model/converter.h"
#include "platform/base/log.h"
#include "platform/services/config_service.h"

namespace strilka {
namespace {

struct State {
  ConfigService* service = nullptr;
  std::string infoInit;
  RemoteConfig::Receivers receivers;
  std::function<void(std::function<void()>)> toMain;
  // The values in force: a key whose fetched value is of the wrong kind or out of range keeps its own.
  std::map<std::string, int32_t> applied;
  // Set once a list has gone to CachedData; from then on SetInfo no longer falls back to the
  // built-in text.
  bool listApplied = false;
};

State& S() {
  static State state;
  return state;
}

// Kept as 64-bit so that Read compares a fetched value before narrowing it.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// The defaults of every integer key, and the least value each may take.
struct IntegerKey {
  const char* key;
  int64_t value;
  int64_t min;
};
// SetInfo picks rows by index, 0 to 6, so a reordered or inserted row would send values to the
// wrong receiver argument.
constexpr IntegerKey kIntegers[] = {
    {RemoteConfig::INFO_RATE_KEY, 10005, kInt32Min},
    {RemoteConfig::rate_start, 5, 0},
    {RemoteConfig::rate_hard, 40, 0},
    {RemoteConfig::INFO_AD_N, 1, kInt32Min},
    {RemoteConfig::ad_deltaT_i, 180, 0},
    {RemoteConfig::ad_deltaT_r, 90, 0},
    {RemoteConfig::ad_minSolved, 1, 0},
};

// Returns the accepted value for the key. With rate_start, a fetched 8 is stored and returned; a
// later -1 is below the minimum of 0, so 8 stays.
int32_t Read(const IntegerKey& k) {
  State& s = S();
  // Inserts the built-in value on the first read only; the reference lets an accepted value
  // replace it below.
  auto& applied = s.applied.try_emplace(k.key, static_cast<int32_t>(k.value)).first->second;
  const std::optional<int64_t> v = s.service ? s.service->Integer(k.key) : std::nullopt;
  if (!v && s.service) {
    engine_log::Error(std::string("[RemoteConfig] ") + k.key + " is not an integer; " +
                      std::to_string(applied) + " stays");
  } else if (v && (*v < k.min || *v > kInt32Max)) {
    engine_log::Error(std::string("[RemoteConfig] ") + k.key + " = " + std::to_string(*v) +
                      " is out of range; " + std::to_string(applied) + " stays");
  } else if (v) {
    applied = static_cast<int32_t>(*v);
  }
  return applied;
}

// The stage list of the text, or none when it does not decode or a count is out of range.
std::optional<std::vector<InfoElement>> StageList(const std::string& text) {
  try {
    std::vector<InfoElement> list = Converter::FromJsonArray<InfoElement>(text);
    for (const InfoElement& e : list) {
      for (int32_t count : e.stageInfo) {
        // One bad count rejects the whole list: 10000 passes, 10001 does not.
        if (count < 0 || count > RemoteConfig::kMaxStageSize) return std::nullopt;
      }
    }
    return list;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void RemoteConfig::SetServices(ConfigService* service, std::string infoInit, Receivers receivers,
                               std::function<void(std::function<void()>)> toMainThread) {
  State& s = S();
  s.service = service;
  s.infoInit = std::move(infoInit);
  s.receivers = std::move(receivers);
  s.toMain = std::move(toMainThread);
}

void RemoteConfig::Init() {
  State& s = S();
  if (s.service) {
    std::map<std::string, ConfigDefault> defaults{{INFO_KEY, s.infoInit}};
    for (const IntegerKey& k : kIntegers)
      defaults.emplace(k.key, k.value);
    s.service->SetDefaults(std::move(defaults));
  }
  // Applied before the fetch starts, so the users have values without waiting for the network.
  SetInfo();
  Refresh();
}

void RemoteConfig::SetInfo() {
  State& s = S();
  // The stage list: a damaged fetched list keeps the one in force; the built-in one is the first.
  std::optional<std::string> text = s.service ? s.service->Text(INFO_KEY) : s.infoInit;
  std::optional<std::vector<InfoElement>> list = text ? StageList(*text) : std::nullopt;
  if (!list && !s.listApplied) list = StageList(s.infoInit);
  if (list) {
    s.listApplied = true;
    CachedData::SetInfo(std::move(*list));
  } else {
    engine_log::Error(std::string("[RemoteConfig] ") + INFO_KEY +
                      " is not a usable stage list; the one in force stays");
  }

  const int32_t rate = Read(kIntegers[0]);
  if (s.receivers.rate) s.receivers.rate(rate);
  const int32_t start = Read(kIntegers[1]);
  const int32_t hard = Read(kIntegers[2]);
  if (s.receivers.win) s.receivers.win(start, hard);
  const int32_t network = Read(kIntegers[3]);
  const int32_t deltaI = Read(kIntegers[4]);
  const int32_t deltaR = Read(kIntegers[5]);
  const int32_t minSolved = Read(kIntegers[6]);
  if (s.receivers.ads) s.receivers.ads(network, deltaI, deltaR, minSolved);
}

void RemoteConfig::Refresh() {
  State& s = S();
  if (!s.service) return;
  s.service->Fetch(600, [](const std::string& error) {
    // Holds its own copy of the error, because toMain may run it after this callback has returned.
    auto after = [error] {
      State& st = S();
      // Reset may have cleared the service while the fetch was under way.
      if (!st.service) return;
      if (!error.empty()) {
        engine_log::Error("[RemoteConfig] " + error);
        return;
      }
      // Activate returns an error text, empty on success; on failure SetInfo is skipped and
      // nothing changes for the users.
      if (std::string e = st.service->Activate(); !e.empty()) {
        engine_log::Error("[RemoteConfig] " + e);
        return;
      }
      SetInfo();
    };
    if (S().toMain)
      S().toMain(after);
    else
      after();
  });
}

void RemoteConfig::Reset() {
  S() = State{};
}

}  // namespace strilka
