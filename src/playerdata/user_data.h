#pragma once

// The versioned on-device store of everything the player owns: one flat list of typed records, written
// whole as one object-stream file in the content root, with three facets that read and write it.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/base/signal.h"
#include "platform/formats/object_stream.h"
#include "playerdata/records.h"

namespace strilka {

struct UserData {
  static constexpr const char* KEY_BASE = "UserData_";
  static constexpr int VERSION = 2;
  static std::string KEY() { return KEY_BASE + std::to_string(VERSION); }

  enum class Keys : int32_t {
    Version = 0,
    Currency = 1,
    NextBonusTime = 2,
    Solved = 3,
    BonusDay = 4,
    CrosswordScores = 5,
    CrosswordProgresses = 6,
    NoAdsTime = 7,
    // The cloud save's whole state as this device last knew it (text), written with the values it
    // mirrors, so that a cloud that lost or rolled back documents cannot take back what was saved here.
    CloudState = 8,
  };

  enum class DataType : int16_t {
    unknown = -1,
    bool_ = 0,
    byte_ = 1,
    sbyte_ = 2,
    short_ = 3,
    ushort_ = 4,
    int_ = 5,
    uint_ = 6,
    long_ = 7,
    ulong_ = 8,
    float_ = 9,
    double_ = 10,
    decimal_ = 11,
    char_ = 12,
    string_ = 13,
    bool_A = 32,
    byte_A = 33,
    sbyte_A = 34,
    short_A = 35,
    ushort_A = 36,
    int_A = 37,
    uint_A = 38,
    long_A = 39,
    ulong_A = 40,
    float_A = 41,
    double_A = 42,
    decimal_A = 43,
    char_A = 44,
    string_A = 45,
    dataCrosswordScore_ = 1024,
    dataCrosswordProgress_ = 1025,
    dataCrosswordScore_A = 4096,
    dataCrosswordProgress_A = 4097,
  };

  // A record's value as it travels: none, a boxed scalar, text, an int array, the two record arrays,
  // or another primitive array kept as it came.
  using Value =
      std::variant<std::monostate, nrbf::Primitive, std::string, std::vector<int32_t>,
                   std::vector<DataCrosswordScore>, std::vector<DataCrosswordProgress>, nrbf::PrimitiveArray>;

  struct DataTypeFunc {
    // The code of a scalar or scalar array (0–13, 32–45); unknown for anything else.
    template <class T>
    static constexpr DataType ToDataType() {
      if constexpr (std::is_same_v<T, bool>) return DataType::bool_;
      if constexpr (std::is_same_v<T, uint8_t>) return DataType::byte_;
      if constexpr (std::is_same_v<T, int8_t>) return DataType::sbyte_;
      if constexpr (std::is_same_v<T, int16_t>) return DataType::short_;
      if constexpr (std::is_same_v<T, uint16_t>) return DataType::ushort_;
      if constexpr (std::is_same_v<T, int32_t>) return DataType::int_;
      if constexpr (std::is_same_v<T, uint32_t>) return DataType::uint_;
      if constexpr (std::is_same_v<T, int64_t>) return DataType::long_;
      if constexpr (std::is_same_v<T, uint64_t>) return DataType::ulong_;
      if constexpr (std::is_same_v<T, float>) return DataType::float_;
      if constexpr (std::is_same_v<T, double>) return DataType::double_;
      if constexpr (std::is_same_v<T, char16_t>) return DataType::char_;
      if constexpr (std::is_same_v<T, std::string>) return DataType::string_;
      if constexpr (std::is_same_v<T, std::vector<int32_t>>) return DataType::int_A;
      if constexpr (std::is_same_v<T, std::vector<int64_t>>) return DataType::long_A;
      if constexpr (std::is_same_v<T, std::vector<char16_t>>) return DataType::char_A;
      if constexpr (std::is_same_v<T, std::vector<std::string>>) return DataType::string_A;
      return DataType::unknown;
    }
    // 1024, 1025, 4096 or 4097 for the store's own record types; unknown otherwise.
    template <class T>
    static constexpr DataType ToDataTypeCustom() {
      if constexpr (std::is_same_v<T, DataCrosswordScore>) return DataType::dataCrosswordScore_;
      if constexpr (std::is_same_v<T, DataCrosswordProgress>) return DataType::dataCrosswordProgress_;
      if constexpr (std::is_same_v<T, std::vector<DataCrosswordScore>>) return DataType::dataCrosswordScore_A;
      if constexpr (std::is_same_v<T, std::vector<DataCrosswordProgress>>)
        return DataType::dataCrosswordProgress_A;
      return DataType::unknown;
    }
    // The code of a runtime type by its full name ("System.Int32", "System.Char[]"), as version-0 files
    // name their values' types.
    static DataType FromTypeName(const std::string& fullName);
  };

  struct Field_1 {
    Keys Id = Keys::Version;
    DataType Type = DataType::unknown;
    Value Value;
  };

  // Version 0: the value's type as a runtime type reference (its full name).
  struct Field {
    Keys Id = Keys::Version;
    std::string Type;
    Value Value;
    static std::vector<Field_1> ToCurrentVerion(const std::vector<Field>& old);
  };

  // Loads or migrates the record file, then lets every facet read its values.
  static void LoadData();
  // Writes the list as it stands. A failed write is logged; the old file stays and play goes on.
  static bool SaveData();
  // The facets put their values into the list, then the list is written.
  static bool SaveAllData();
  static int LastVersion() { return state().lastVersion; }
  static bool Loaded() { return state().values.has_value(); }

  // Changes made while one lives are written together, once, when the outermost ends: a win and its
  // reward, or a bonus and its timer, are on disk together or not at all.
  struct OneSave {
    OneSave() { ++state().batchDepth; }
    ~OneSave();
    OneSave(const OneSave&) = delete;
    OneSave& operator=(const OneSave&) = delete;
  };

  // Why the last write failed; None once one succeeds.
  enum class SaveProblem { None, DiskFull, ReadOnly, Other };
  static SaveProblem LastSaveProblem() { return state().problem; }
  // Raised when a write fails after one that did not (the first failure of a run included).
  static inline Event OnSaveFailed;

  template <class T>
  static T GetValue(Keys id, T defaultValue, bool customType) {
    DataType expected = customType ? DataTypeFunc::ToDataTypeCustom<T>() : DataTypeFunc::ToDataType<T>();
    for (const Field_1& f : Values()) {
      if (f.Id != id || f.Type != expected) continue;
      if (auto v = Extract<T>(f.Value)) return *v;
      // The right code with a value of another kind or out of range: a damaged record; a later good one
      // with the same key still counts.
    }
    return defaultValue;
  }
  static void SetValue(Keys id, DataType dataType, Value value);

  static std::vector<Field_1>& Values();
  // Back to a fresh process (tests).
  static void Reset();

  // The file format: a generic list of Field_1 (or Field) records.
  static std::vector<uint8_t> Encode(const std::vector<Field_1>& fields);
  static std::vector<Field_1> Decode(std::span<const uint8_t> bytes);  // current and version 1
  static std::vector<Field> DecodeVersion0(std::span<const uint8_t> bytes);

  struct Currency;
  struct Time;
  struct Progress;

 private:
  template <class T>
  static std::optional<T> Extract(const Value& v) {
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
      const auto* p = std::get_if<nrbf::Primitive>(&v);
      if (!p || !p->IsInteger()) return std::nullopt;
      const int64_t wide = p->AsInt64();
      if (wide < std::numeric_limits<T>::min() || wide > std::numeric_limits<T>::max()) return std::nullopt;
      return static_cast<T>(wide);
    } else {
      if (const auto* t = std::get_if<T>(&v)) return *t;
      return std::nullopt;
    }
  }
  struct State {
    std::optional<std::vector<Field_1>> values;
    int lastVersion = 2;
    int batchDepth = 0;
    bool batchWantsSave = false;
    SaveProblem problem = SaveProblem::None;
  };
  static bool WriteNow();
  static State& state();
  static bool TryGetWithOlderVersion(std::vector<Field>& fields);
  static void LoadValues();
  static void SaveValues();
};

// The 64-bit binary form of a local date-time: the UTC tick count (100 ns since 0001-01-01) in the low
// 62 bits and the top bit set; restoring it gives the same local date-time in the current time zone.
struct BinaryDateTime {
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 in ticks
  // Local date-time ticks (what a clock on the wall shows) of now and of today's midnight.
  static int64_t NowLocalTicks();
  static int64_t TodayMidnightLocalTicks();
  static int64_t ToBinary(int64_t localTicks);
  static int64_t FromBinary(int64_t binary);  // → local ticks; 0 gives 0 (0001-01-01)
  // Local ticks ↔ the instant (Unix seconds) through the time zone of the process.
  static int64_t LocalTicksToUtcTicks(int64_t localTicks);
  static int64_t UtcTicksToLocalTicks(int64_t utcTicks);
  static std::string FormatLocal(int64_t localTicks);  // "2026-12-22T00:00:00"
  // Tests move "now" instead of waiting for it.
  static void SetNowForTests(std::optional<int64_t> utcTicks);
};

struct UserData::Currency {
  static int Value();
  static inline Event OnCurrencyChange;
  static void Load();
  static void Save(bool saveData);
  static bool CanBuy(int price) { return Value() >= price; }
  static void CurrencySpend(int price);
  static void CurrencyEarn(int value);
  static void SyncCurrency(int value);
  static inline int value_ = 0;
};

struct UserData::Time {
  static inline int BonusDay = 0;
  static inline int64_t NextBonusTime = 0;
  static inline int64_t NoAdsTime = 0;
  static int64_t NextBonusTimeDT() { return BinaryDateTime::FromBinary(NextBonusTime); }
  static int64_t NoAdsTimeDT() { return BinaryDateTime::FromBinary(NoAdsTime); }
  static void Load();
  static void Save(bool saveData);
  static void ResetBonusTime();
  static void AddNoAdsTime(int days);
  static void SyncTime(int64_t dateTime, int day, int64_t noAdsTime);
  static bool BonusAvailable() { return BinaryDateTime::NowLocalTicks() >= NextBonusTimeDT(); }
  static bool NoAdsActive() { return BinaryDateTime::NowLocalTicks() < NoAdsTimeDT(); }
};

struct CrossId;

struct UserData::Progress {
  static inline std::vector<int32_t> SolvedHashes;
  static inline std::vector<DataCrosswordScore> CrosswordScores;
  static inline std::vector<DataCrosswordProgress> CrosswordProgresses;
  // [language][stage]: the highest solved number plus one, 0 when none; rebuilt, never stored.
  static inline int32_t SolvedPerStage[4][4] = {};

  static void Load();
  static void Save(bool saveData);
  static std::vector<int32_t> SolvedValues() { return SolvedHashes; }
  static int SolvedCount() { return static_cast<int>(SolvedHashes.size()); }
  static bool HasSolved(const CrossId& id);
  static void MarkSolved(const CrossId& id);
  static bool TryGetScore(const CrossId& id, DataCrosswordScore& score);
  static void SetScore(const DataCrosswordScore& score);
  static bool TryGetCrosswordProgress(const CrossId& id, DataCrosswordProgress& progress);
  static void SetCrosswordProgress(const DataCrosswordProgress& progress);
  static void DeleteCrosswordProgress(const CrossId& id);
  static void SyncProgress(const std::vector<int32_t>& solved);

 private:
  static void Refresh();
};

// Reports of changes to the cloud save (set by the cloud sync; absent in tests that do not need it).
// A change is reported before the file is written, so that the cloud's state written with it holds it;
// after each write the cloud is brought up to date.
struct CloudReports {
  std::function<void(int)> lampsChange;
  std::function<void(int64_t, int)> upTimeBonus;
  std::function<void(int64_t)> upTimeNoAds;
  std::function<void(int32_t)> markSolved;
  std::function<std::string()> state;               // the state to keep in the file
  std::function<void(const std::string&)> restore;  // the kept state, read back at load
  std::function<void()> push;                       // after a write
};
CloudReports& Cloud();

}  // namespace strilka
