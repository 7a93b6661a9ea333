/*
 * Keeps typed values in a map under one mutex and mirrors it to a JSON file. The constructor fills
 * the map from that file; afterwards the getters answer from memory, while setters and deletions
 * rewrite the whole file before they return. A failed save is logged, and the caller is not told.
 */
#include "platform/services/preferences.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

Preferences* instance = nullptr;

}  // namespace

Preferences::Preferences(std::string file) : file_(std::move(file)) {
  if (file_.empty()) return;
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  try {
    auto j = nlohmann::json::parse(files::ReadText(file_, kMaxFileBytes));
    if (!j.is_object()) throw std::runtime_error("not an object");
    for (auto& [key, v] : j.items()) {
      // Stored as {"i":n}, {"f":x} or {"s":"…"} so that 1 and 1.0 keep their kinds.
      if (!v.is_object() || v.size() != 1) continue;
      // The kind must match its letter: {"i":"2"} fits none of the three and the key is left out.
      // "f" takes any JSON number, so {"f":2} loads as the float 2.0.
      if (v.contains("i") && v["i"].is_number_integer()) values_[key] = v["i"].get<int>();
      if (v.contains("f") && v["f"].is_number()) values_[key] = v["f"].get<float>();
      if (v.contains("s") && v["s"].is_string()) values_[key] = v["s"].get<std::string>();
    }
  } catch (const std::exception& e) {
    engine_log::Error("preferences " + file_ + " are damaged (" + e.what() + "); starting from defaults");
    // The error code keeps a failed rename from throwing out of the constructor. Without the move,
    // the next save would replace the damaged file.
    std::filesystem::rename(file_, file_ + ".damaged", ec);
    values_.clear();
  }
}

int Preferences::GetInt(const std::string& key, int fallback) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // Kinds are not converted: after SetFloat("v", 2), GetInt("v", 7) gives 7.
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

float Preferences::GetFloat(const std::string& key, float fallback) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}

void Preferences::SetInt(const std::string& key, int value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
  // Save takes no lock itself, as the mutex is not recursive; holding it here also keeps the
  // writes in the order of the changes.
  Save();
}

void Preferences::SetFloat(const std::string& key, float value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
  Save();
}

void Preferences::SetString(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
  Save();
}

bool Preferences::HasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

void Preferences::DeleteKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  // An absent key erases nothing and costs no write.
  if (values_.erase(key)) Save();
}

void Preferences::DeleteAll() {
  std::lock_guard lock(mutex_);
  values_.clear();
  Save();
}

void Preferences::Save() const {
  if (file_.empty()) return;
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [key, v] : values_) {
    if (auto* i = std::get_if<int>(&v)) j[key] = {{"i", *i}};
    if (auto* f = std::get_if<float>(&v)) j[key] = {{"f", *f}};
    if (auto* s = std::get_if<std::string>(&v)) j[key] = {{"s", *s}};
  }
  try {
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path());
    // Invalid UTF-8 in a text becomes the replacement character; the default handler would throw
    // and the save would be lost.
    files::WritePlayerFile(file_, j.dump(1, '\t', false, nlohmann::json::error_handler_t::replace));
  } catch (const std::exception& e) {
    // The values stay in memory; the next change tries again.
    engine_log::Error(std::string("cannot save preferences: ") + e.what());
  }
}

Preferences& Preferences::Instance() {
  if (!instance) {
    // Built once, at the first need, so a later SetDataFolder does not move it.
    static Preferences fallback(files::DataFolder() + "/preferences.json");
    instance = &fallback;
  }
  return *instance;
}

void Preferences::SetInstance(Preferences* prefs) {
  instance = prefs;
}

bool Preferences::HasInstance() {
  return instance != nullptr;
}

}  // namespace strilka
