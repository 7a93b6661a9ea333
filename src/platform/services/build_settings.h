#pragma once

// The build settings: addresses of outside endpoints, the ad network's values, the application id.
// One JSON file of text values under assets/, overridden from the environment (STRILKA_SET) and then
// from the command line (--set key=value); only keys the file has can be set.

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace strilka {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BuildSettings {
 public:
  BuildSettings() = default;
  // Throws SettingsError naming the file when it cannot be read or is not an object of texts.
  static BuildSettings Load(const std::string& file);

  // "key=value". Throws SettingsError for a key the file does not have (naming it) or a text without '='.
  void Apply(const std::string& assignment);
  // STRILKA_SET, if set: assignments separated by ';'.
  void ApplyEnvironment();

  // The value of a key; empty for a key there is not.
  std::string Get(const std::string& key) const;
  bool Has(const std::string& key) const { return values_.contains(key); }
  std::vector<std::string> Keys() const;

  // The settings the program runs with (set up by main; empty until then).
  static const BuildSettings& Current();
  static void SetCurrent(const BuildSettings* settings);

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace strilka
