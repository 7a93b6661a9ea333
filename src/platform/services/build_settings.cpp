/*
 * Reads a flat JSON object of texts into a map, then lets single assignments replace values in it.
 * Load comes first because it alone creates keys; Apply and ApplyEnvironment refuse a key the map
 * lacks. The settings in force are held as a plain pointer, not owned, so the object given to
 * SetCurrent must outlive its use.
 */
#include "platform/services/build_settings.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/base/process_state.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

const BuildSettings* current = nullptr;
const bool kReset = ProcessState::OnReset([] { current = nullptr; });

}  // namespace

BuildSettings BuildSettings::Load(const std::string& file) {
  BuildSettings s;
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(files::ReadText(file));
  } catch (const std::exception& e) {
    throw SettingsError(file + ": " + e.what());
  }
  if (!j.is_object()) throw SettingsError(file + ": the build settings are an object of texts");
  for (auto it = j.begin(); it != j.end(); ++it) {
    // One value that is not a text refuses the whole file: a port is written "80", not 80.
    if (!it->is_string()) throw SettingsError(file + ": " + it.key() + " must be a text");
    s.values_[it.key()] = it->get<std::string>();
  }
  return s;
}

void BuildSettings::Apply(const std::string& assignment) {
  // The first '=' splits, so "a=b=c" sets a to "b=c", and "a=" sets it to an empty text.
  size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0)
    throw SettingsError("a setting is given as key=value, not " + assignment);
  std::string key = assignment.substr(0, eq);
  auto it = values_.find(key);
  if (it == values_.end()) {
    std::string known;
    for (const auto& [k, v] : values_)
      known += (known.empty() ? "" : ", ") + k;
    throw SettingsError("unknown setting " + key + " (the settings are " + known + ")");
  }
  it->second = assignment.substr(eq + 1);
}

void BuildSettings::ApplyEnvironment() {
  const char* env = std::getenv("STRILKA_SET");
  if (!env) return;
  std::string all = env;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    std::string one = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Empty pieces are passed over: "a=1;;b=2;" makes two assignments. A bad piece throws, with
    // those before it already applied.
    if (!one.empty()) Apply(one);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

std::string BuildSettings::Get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

std::vector<std::string> BuildSettings::Keys() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : values_)
    out.push_back(k);
  return out;
}

const BuildSettings& BuildSettings::Current() {
  static const BuildSettings none;
  return current ? *current : none;
}

void BuildSettings::SetCurrent(const BuildSettings* settings) {
  current = settings;
}

}  // namespace strilka
