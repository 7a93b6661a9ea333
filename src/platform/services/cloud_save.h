#pragma once

// The cloud save service: typed variables with defaults and merge rules, kept as one JSON document per
// device in a sync folder that any file-sync tool carries between devices.
//
// Every document holds the whole mergeable state as its device last knew it: counters as additions and
// subtractions per device, highest values, and latest writes stamped by a hybrid logical clock. Loading
// joins every document, so conflict copies, lost documents and skewed clocks cannot change the result. A
// device writes its own document only after it has read it, or knows there is none.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace strilka {

class CloudSaveService {
 public:
  enum class Rule {
    Counter,       // each device's additions and subtractions kept apart and summed; never below zero
    HighestValue,  // the largest value of any device
    LatestWrite,   // the newest write of any device (ties: the larger device id)
  };
  // Whether a value read from another device may stand (values outside are ignored, with a log line).
  using Validator = std::function<bool(int64_t)>;

  virtual ~CloudSaveService() = default;
  virtual void Define(const std::string& id, Rule rule, int64_t defaultValue, Validator valid = nullptr) = 0;
  virtual int64_t Get(const std::string& id) const = 0;
  // For a counter, setting means adding the difference to this device's additions or subtractions.
  virtual void Set(const std::string& id, int64_t value) = 0;
  virtual void Add(const std::string& id, int64_t delta) = 0;
  virtual void Save() = 0;
  virtual void DeleteAll() = 0;
  // Both complete on another thread, through `post` when set (the program hands them to the main thread).
  virtual void Initialize(std::function<void()> onInitialized) = 0;
  virtual void Load(std::function<void(bool)> onLoaded) = 0;
  // True once this device's own stored state was read (or is known not to exist): only then do the
  // variables stand for the cloud, and only then is the device's document written.
  virtual bool OwnStateKnown() const = 0;
  // The whole mergeable state as text, to be kept with the player's data, and such a text joined back
  // in (checked as any document is). A service without one keeps nothing.
  virtual std::string ExportState() const { return {}; }
  virtual bool ImportState(const std::string& /*text*/) { return false; }
};

class FolderCloudSave : public CloudSaveService {
 public:
  // `createFolder`: the folder is the program's own and is made when missing; otherwise a missing
  // folder (removable storage not mounted, say) is a failed load.
  FolderCloudSave(std::string folder, std::string deviceId, bool createFolder = false);
  ~FolderCloudSave() override;

  static constexpr int64_t kMaxDocumentBytes = 256 * 1024;
  static constexpr size_t kMaxDocuments = 256;
  static constexpr size_t kMaxDevicesPerCounter = 256;

  void Define(const std::string& id, Rule rule, int64_t defaultValue, Validator valid = nullptr) override;
  int64_t Get(const std::string& id) const override;
  void Set(const std::string& id, int64_t value) override;
  void Add(const std::string& id, int64_t delta) override;
  void Save() override;
  void DeleteAll() override;
  void Initialize(std::function<void()> onInitialized) override;
  void Load(std::function<void(bool)> onLoaded) override;
  bool OwnStateKnown() const override;
  std::string ExportState() const override;
  bool ImportState(const std::string& text) override;

  // Reads and joins the folder now, on this thread. False when the folder or any document could not be
  // read; what could be read is joined all the same, unless it was this device's own document.
  bool LoadNow();
  // One line per document that could not be used in the last load.
  std::vector<std::string> Problems() const;
  void SetPoster(std::function<void(std::function<void()>)> post) { post_ = std::move(post); }
  // The wall clock of the stamps, in UTC ticks (tests move it).
  std::function<int64_t()> clock;

 private:
  struct Count {
    int64_t adds = 0, subs = 0;
  };
  struct Stamped {
    int64_t value = 0, stamp = 0;
    std::string device;
    bool any = false;
  };
  struct Variable {
    Rule rule;
    int64_t defaultValue;
    Validator valid;
    std::map<std::string, Count> counts;  // Counter: per device (and per run, before its state was read)
    int64_t highest = 0;                  // HighestValue
    bool anyHighest = false;
    Stamped latest;  // LatestWrite
  };
  struct Parsed;
  int64_t GetLocked(const Variable& v) const;
  void AddLocked(Variable& v, int64_t delta);
  void WriteLatestLocked(Variable& v, int64_t value);
  void JoinLocked(const Parsed& doc);
  std::optional<Parsed> ParseLocked(const std::string& text, const std::string& name,
                                    const std::string& fallbackDevice, int64_t latestAllowed,
                                    std::vector<std::string>& problems) const;
  nlohmann::json DocumentLocked() const;
  bool WriteOwnLocked();
  void Finish(std::function<void()> fn);

  std::string folder_, device_;
  std::string session_;  // this run's name for changes made before the device's own state was read
  bool createFolder_;
  mutable std::mutex mutex_;
  std::map<std::string, Variable> vars_;
  bool ownKnown_ = false;
  bool keptImported_ = false;  // a state kept with the player's data was joined
  int64_t lastStamp_ = 0;      // the largest stamp seen or made
  std::vector<std::string> problems_;
  std::function<void(std::function<void()>)> post_;
  std::vector<std::thread> workers_;
};

}  // namespace strilka
