#include "playerdata/cloud_sync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>

#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "playerdata/user_data.h"

namespace strilka {

namespace {
constexpr Language kLanguages[] = {Language::UA, Language::EN, Language::RU};
constexpr Stage kStages[] = {Stage::Easy, Stage::Normal, Stage::Hard, Stage::Extra};
}  // namespace

std::string CloudSave::StageVariable(Language language, Stage stage) {
  return std::string(LanguageName(language)) + "_" + std::string(StageName(stage));
}

std::string CloudSave::DefaultSyncFolder() {
  return files::DataFolder() + "-sync";
}

std::string CloudSave::DeviceId() {
  Preferences& prefs = Preferences::Instance();
  std::string id = prefs.GetString("CloudDeviceId");
  if (id.empty()) {
    std::random_device random;
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%08x%08x", random(), random());
    id = buffer;
    prefs.SetString("CloudDeviceId", id);
  }
  return id;
}

namespace {

// A date-time of the timers: unset, or within two centuries of ours.
bool SaneDateTime(int64_t binary) {
  using namespace std::chrono;
  constexpr int64_t kDaysTo1970 = 719'162;  // from 0001-01-01
  constexpr int64_t kTicksPerDay = 24 * 3600 * BinaryDateTime::kTicksPerSecond;
  const int64_t from = (sys_days{year{2000} / 1 / 1}.time_since_epoch().count() + kDaysTo1970) * kTicksPerDay;
  const int64_t to = (sys_days{year{2200} / 1 / 1}.time_since_epoch().count() + kDaysTo1970) * kTicksPerDay;
  if (binary == 0) return true;
  int64_t local = BinaryDateTime::FromBinary(binary);
  return local >= from && local < to;
}

}  // namespace

void DefineCloudVariables(CloudSaveService& s) {
  using R = CloudSaveService::Rule;
  s.Define("Lamps", R::Counter, 10);
  // A crossword's number is below 10000 (its id), so no stage can count more solved ones.
  auto stageCount = [](int64_t v) { return v >= 0 && v <= 10'000; };
  for (Language l : kLanguages) {
    for (Stage st : kStages)
      s.Define(CloudSave::StageVariable(l, st), R::HighestValue, 0, stageCount);
  }
  s.Define("Reward_Day", R::LatestWrite, 0, [](int64_t v) { return v >= 0 && v <= 6; });
  s.Define("Reward_Date", R::LatestWrite, 0, SaneDateTime);
  s.Define("NoAdsTime", R::LatestWrite, 0, SaneDateTime);
}

namespace {
const bool kReset = ProcessState::OnReset([] { CloudSave::Reset(); });
}  // namespace

void CloudSave::Reset() {
  Initialized = false;
  Loaded = false;
  service_ = nullptr;
  changed_ = false;
}

void CloudSave::SetService(CloudSaveService* service) {
  service_ = service;
  if (service_) DefineCloudVariables(*service_);
  // Pushes that come before the service is ready still write the variables; the start-up merge
  // reconciles them.
  CloudReports& r = Cloud();
  r.lampsChange = [](int d) { LampsChange(d); };
  r.upTimeBonus = [](int64_t t, int day) { UpTimeBonus(t, day); };
  r.upTimeNoAds = [](int64_t t) { UpTimeNoAds(t); };
  r.markSolved = [](int32_t hash) { Marksolved(CrossId(hash)); };
  // The whole state goes into the user data file with every save, and comes back from it at load: what
  // this device saved stands, whatever the sync folder lost or rolled back meanwhile.
  r.state = [] { return service_ ? service_->ExportState() : std::string(); };
  r.restore = [](const std::string& kept) {
    if (service_ && !kept.empty() && !service_->ImportState(kept))
      engine_log::Error("[CloudSave] the cloud state kept with the player's data could not be read");
  };
  r.push = [] { Push(); };
  if (service_ && UserData::Loaded())
    r.restore(UserData::GetValue<std::string>(UserData::Keys::CloudState, {}, false));
}

void CloudSave::Push() {
  if (!service_ || !changed_) return;
  changed_ = false;
  service_->Save();
}

void CloudSave::Initialize() {
  if (!service_) {
    Initialized = true;
    Loaded = true;
    return;
  }
  service_->Initialize([] { Initialized = true; });
  service_->Load([](bool ok) {
    engine_log::Plain(std::string("OnCloudLoadComplete ") + (ok ? "True" : "False"));
    Loaded = true;
  });
}

void CloudSave::SyncProgress() {
  if (!service_) return;
  CloudSaveService& s = *service_;
  // Without this device's own cloud state (the sync folder not there, its document unreadable) the
  // variables hold defaults, not the cloud: merging them would take the player's lamps and timers away.
  if (!s.OwnStateKnown()) {
    engine_log::Plain("[CloudSave] [SyncProgress] : the cloud could not be read; local data kept as it is");
    return;
  }
  std::vector<int32_t> working = UserData::Progress::SolvedValues();
  std::set<int32_t> present(working.begin(), working.end());
  for (Language l : kLanguages) {
    for (Stage st : kStages) {
      const std::string id = StageVariable(l, st);
      int32_t local = 0;
      for (int32_t hash : working) {
        CrossId c(hash);
        if (c.Language == l && c.Stage == st) local = std::max(local, c.Id + 1);
      }
      const int32_t count = std::max<int32_t>(local, static_cast<int32_t>(s.Get(id)));
      for (int32_t n = 0; n < count; ++n) {
        int32_t hash = CrossId(l, st, n).Hash();
        if (present.insert(hash).second) working.push_back(hash);
      }
      s.Set(id, count);
    }
  }
  UserData::Progress::SyncProgress(working);
  const int local = UserData::Currency::Value();
  if (s.Get("Lamps") == 10 && local != 10 && UserData::LastVersion() != 2) s.Set("Lamps", local);
  UserData::Currency::SyncCurrency(static_cast<int>(s.Get("Lamps")));
  if (UserData::Time::NextBonusTimeDT() > BinaryDateTime::FromBinary(s.Get("Reward_Date"))) {
    s.Set("Reward_Date", UserData::Time::NextBonusTime);
  }
  if (UserData::Time::NoAdsTimeDT() > BinaryDateTime::FromBinary(s.Get("NoAdsTime"))) {
    s.Set("NoAdsTime", UserData::Time::NoAdsTime);
  }
  UserData::Time::SyncTime(s.Get("Reward_Date"), static_cast<int>(s.Get("Reward_Day")), s.Get("NoAdsTime"));
  changed_ = true;
  UserData::SaveAllData();  // the merged state here first, then in the folder
}

// The changes below are made in the service's memory; the user data file is written with them, and the
// document after it (UserData's save pushes): whatever the folder loses, the file still has.
void CloudSave::Marksolved(const CrossId& id) {
  if (!service_) return;
  const std::string var = StageVariable(id.Language, id.Stage);
  if (service_->Get(var) < id.Id + 1) service_->Set(var, id.Id + 1);
  changed_ = true;
}

void CloudSave::LampsChange(int delta) {
  if (!service_) return;
  service_->Add("Lamps", delta);
  changed_ = true;
}

void CloudSave::UpTimeBonus(int64_t dateTime, int day) {
  if (!service_) return;
  service_->Set("Reward_Date", dateTime);
  service_->Set("Reward_Day", day);
  changed_ = true;
}

void CloudSave::UpTimeNoAds(int64_t dateTime) {
  if (!service_) return;
  service_->Set("NoAdsTime", dateTime);
  changed_ = true;
}

void CloudSave::DeleteCloudData() {
  if (!service_) return;
  service_->DeleteAll();
  // The copy kept with the player's data goes too, or the next start would bring it back.
  UserData::SaveData();
}

}  // namespace strilka
