#pragma once

// The player's switches: typed values in the preference store under "SetKey_" + name, each raising its
// change event when written.

#include <string>
#include <type_traits>

#include "platform/base/signal.h"
#include "platform/services/preferences.h"

namespace strilka {

// How a setting's value is stored (the numbering of the player-data value kinds).
enum class SettingType { bool_ = 0, int_ = 5, float_ = 9, string_ = 13 };

template <class T>
class SettingItem {
  static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                    std::is_same_v<T, std::string>,
                "a setting is a bool, an int, a float or a text");

 public:
  static constexpr const char* KEY_PREF = "SetKey_";

  // Reads the stored value, or keeps `defValue` without writing it.
  SettingItem(std::string settingId, T defValue) : id(std::move(settingId)), value_(std::move(defValue)) {
    Preferences& prefs = Preferences::Instance();
    if (!prefs.HasKey(Key())) return;
    if constexpr (std::is_same_v<T, bool>) {
      value_ = prefs.GetInt(Key()) > 0;
    } else if constexpr (std::is_same_v<T, int>) {
      value_ = prefs.GetInt(Key());
    } else if constexpr (std::is_same_v<T, float>) {
      value_ = prefs.GetFloat(Key());
    } else {
      value_ = prefs.GetString(Key());
    }
  }

  const std::string id;
  static constexpr SettingType type = std::is_same_v<T, bool>    ? SettingType::bool_
                                      : std::is_same_v<T, int>   ? SettingType::int_
                                      : std::is_same_v<T, float> ? SettingType::float_
                                                                 : SettingType::string_;
  Signal<T> OnChange;

  std::string Key() const { return KEY_PREF + id; }
  const T& Value() const { return value_; }
  // Stores, writes through at once, then tells the subscribers (even when the value is the same).
  void SetValue(T v) {
    value_ = std::move(v);
    Preferences& prefs = Preferences::Instance();
    if constexpr (std::is_same_v<T, bool>) {
      prefs.SetInt(Key(), value_ ? 1 : 0);
    } else if constexpr (std::is_same_v<T, int>) {
      prefs.SetInt(Key(), value_);
    } else if constexpr (std::is_same_v<T, float>) {
      prefs.SetFloat(Key(), value_);
    } else {
      prefs.SetString(Key(), value_);
    }
    OnChange.Invoke(value_);
  }

 private:
  T value_;
};

// The seven switches, created together on first use from the process's preference store.
class Settings {
 public:
  static SettingItem<bool>& Vibro();
  static SettingItem<bool>& Sound();
  static SettingItem<bool>& Music();
  static SettingItem<bool>& AutoLoad();
  static SettingItem<bool>& AutoDelete();
  static SettingItem<bool>& LSkip();
  static SettingItem<int>& Tutor();

  // Forgets the items (and their subscribers): the next use reads the store again. For tests and for a
  // store that was replaced.
  static void Reset();
};

}  // namespace strilka
