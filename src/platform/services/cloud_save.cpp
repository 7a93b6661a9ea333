#include "platform/services/cloud_save.h"

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

int64_t UtcTicksNow() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return 621'355'968'000'000'000 + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

bool Newer(int64_t at, const std::string& device, int64_t otherAt, const std::string& otherDevice) {
  return at > otherAt || (at == otherAt && device > otherDevice);
}

}  // namespace

FolderCloudSave::FolderCloudSave(std::string folder, std::string deviceId)
    : clock(UtcTicksNow), folder_(std::move(folder)), device_(std::move(deviceId)) {}

FolderCloudSave::~FolderCloudSave() {
  for (auto& t : workers_)
    t.join();
}

void FolderCloudSave::Define(const std::string& id, Rule rule, int64_t defaultValue) {
  std::lock_guard lock(mutex_);
  vars_.try_emplace(id, Variable{rule, defaultValue, {}, {}});
}

int64_t FolderCloudSave::GetLocked(const Variable& v) const {
  switch (v.rule) {
    case Rule::Counter:
      return std::max<int64_t>(0, v.defaultValue + v.own.adds - v.own.subs + v.others.others);
    case Rule::HighestValue: {
      int64_t best = v.defaultValue;
      bool any = false;
      if (v.own.written) best = v.own.value, any = true;
      if (v.others.any) best = any ? std::max(best, v.others.value) : v.others.value;
      return best;
    }
    case Rule::LatestWrite:
      if (v.own.written &&
          (!v.others.any || Newer(v.own.writtenAt, device_, v.others.writtenAt, v.others.device))) {
        return v.own.value;
      }
      return v.others.any ? v.others.value : v.defaultValue;
  }
  return v.defaultValue;
}

int64_t FolderCloudSave::Get(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = vars_.find(id);
  return it == vars_.end() ? 0 : GetLocked(it->second);
}

void FolderCloudSave::WriteLocked(Variable& v, int64_t value) const {
  v.own.value = value;
  v.own.writtenAt = clock();
  v.own.written = true;
}

// A counter keeps what this device added and took away, so that other devices' changes add up.
void FolderCloudSave::AddLocked(Variable& v, int64_t delta) const {
  if (v.rule == Rule::Counter) {
    (delta >= 0 ? v.own.adds : v.own.subs) += delta >= 0 ? delta : -delta;
  } else {
    WriteLocked(v, GetLocked(v) + delta);
  }
}

void FolderCloudSave::Set(const std::string& id, int64_t value) {
  std::lock_guard lock(mutex_);
  auto it = vars_.find(id);
  if (it == vars_.end()) return;
  Variable& v = it->second;
  if (v.rule == Rule::Counter) {
    AddLocked(v, value - GetLocked(v));
  } else {
    WriteLocked(v, value);
  }
}

void FolderCloudSave::Add(const std::string& id, int64_t delta) {
  std::lock_guard lock(mutex_);
  auto it = vars_.find(id);
  if (it != vars_.end()) AddLocked(it->second, delta);
}

void FolderCloudSave::Save() {
  nlohmann::json doc;
  {
    std::lock_guard lock(mutex_);
    doc["device"] = device_;
    for (const auto& [id, v] : vars_) {
      if (v.rule == Rule::Counter) {
        doc["variables"][id] = {{"adds", v.own.adds}, {"subs", v.own.subs}};
      } else if (v.own.written) {
        doc["variables"][id] = {{"value", v.own.value}, {"writtenAt", v.own.writtenAt}};
      }
    }
  }
  try {
    std::filesystem::create_directories(folder_);
    files::WriteAtomic(folder_ + "/" + device_ + ".json", doc.dump(1));
  } catch (const std::exception& e) {
    engine_log::Error(std::string("[CloudSave] [Save] : ") + e.what());
  }
}

bool FolderCloudSave::LoadNow() {
  std::error_code ec;
  if (!std::filesystem::exists(folder_, ec)) return !ec;  // nothing synced yet
  std::vector<std::pair<std::string, nlohmann::json>> docs;
  bool ok = true;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (entry.path().extension() != ".json") continue;
    try {
      auto doc = nlohmann::json::parse(files::ReadText(entry.path()));
      std::string device = doc.contains("device") && doc["device"].is_string()
                               ? doc["device"].get<std::string>()
                               : entry.path().stem().string();
      docs.emplace_back(device, std::move(doc));
    } catch (const std::exception& e) {
      // Another device's document being written by the sync tool, or damaged: the rest still merge.
      engine_log::Error("[CloudSave] [Load] : " + entry.path().string() + ": " + e.what());
      ok = false;
    }
  }
  if (ec) return false;
  std::lock_guard lock(mutex_);
  for (auto& [id, v] : vars_) {
    v.others = Merged{};
    for (const auto& [device, doc] : docs) {
      auto vars = doc.find("variables");
      if (vars == doc.end() || !vars->is_object() || !vars->contains(id)) continue;
      const auto& d = (*vars)[id];
      if (!d.is_object()) continue;
      // Documents come from other devices through a sync tool: a member of the wrong kind counts as 0.
      auto number = [&d](const char* key) -> int64_t {
        auto it = d.find(key);
        return it != d.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
      };
      int64_t adds = std::max<int64_t>(0, number("adds")), subs = std::max<int64_t>(0, number("subs"));
      int64_t value = number("value"), at = number("writtenAt");
      bool own = device == device_;
      if (v.rule == Rule::Counter) {
        if (own) {
          v.own.adds = std::max(v.own.adds, adds);
          v.own.subs = std::max(v.own.subs, subs);
        } else {
          v.others.others += adds - subs;
          v.others.any = true;
        }
      } else if (own) {
        if (!v.own.written || at > v.own.writtenAt) v.own = Own{0, 0, value, at, true};
      } else if (v.rule == Rule::HighestValue) {
        v.others.value = v.others.any ? std::max(v.others.value, value) : value;
        v.others.any = true;
      } else if (!v.others.any || Newer(at, device, v.others.writtenAt, v.others.device)) {
        v.others = Merged{0, value, at, device, true};
      }
    }
  }
  return ok;
}

void FolderCloudSave::DeleteAll() {
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, v] : vars_) {
      v.own = Own{};
      v.others = Merged{};
    }
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (entry.path().extension() == ".json") std::filesystem::remove(entry.path(), ec);
  }
}

void FolderCloudSave::Finish(std::function<void()> fn) {
  if (post_) {
    post_(std::move(fn));
  } else {
    fn();
  }
}

void FolderCloudSave::Initialize(std::function<void()> onInitialized) {
  workers_.emplace_back([this, done = std::move(onInitialized)]() mutable { Finish(std::move(done)); });
}

void FolderCloudSave::Load(std::function<void(bool)> onLoaded) {
  workers_.emplace_back([this, done = std::move(onLoaded)]() mutable {
    bool ok = LoadNow();
    Finish([done = std::move(done), ok] { done(ok); });
  });
}

}  // namespace strilka
