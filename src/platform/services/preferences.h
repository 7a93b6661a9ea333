#pragma once

// The preference store: integers, floats and texts by key in one JSON file, written atomically.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace strilka {

// Integers, floats and texts by key, in one JSON file of the data folder. Every change is written at
// once (atomically), so nothing is lost when the game is killed.
class Preferences {
 public:
  // Reads the file; a missing file is an empty store, a damaged one is moved aside as "<file>.damaged".
  // An empty file name keeps the values in memory only (tools that must not touch a player's settings).
  explicit Preferences(std::string file);
  // A few dozen keys take a few kilobytes: a larger file is damaged, and refused before it is read.
  static constexpr uint64_t kMaxFileBytes = 1 << 20;

  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = {}) const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();
  const std::string& file() const { return file_; }

  // The process-wide store (set up by the program at start).
  static Preferences& Instance();
  static void SetInstance(Preferences* prefs);
  static bool HasInstance();

 private:
  using Value = std::variant<int, float, std::string>;
  void Save() const;
  std::string file_;
  mutable std::mutex mutex_;
  std::map<std::string, Value> values_;
};

}  // namespace strilka
