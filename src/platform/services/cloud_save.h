#pragma once

// The cloud save service: typed variables with defaults and merge rules, kept as one JSON document per
// device in a sync folder that any file-sync tool carries between devices. Each device writes only its
// own document; loading merges them all, so devices that played offline converge without loss.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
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

  virtual ~CloudSaveService() = default;
  virtual void Define(const std::string& id, Rule rule, int64_t defaultValue) = 0;
  virtual int64_t Get(const std::string& id) const = 0;
  // For a counter, setting means adding the difference to this device's additions or subtractions.
  virtual void Set(const std::string& id, int64_t value) = 0;
  virtual void Add(const std::string& id, int64_t delta) = 0;
  virtual void Save() = 0;
  virtual void DeleteAll() = 0;
  // Both complete on another thread, through `post` when set (the program hands them to the main thread).
  virtual void Initialize(std::function<void()> onInitialized) = 0;
  virtual void Load(std::function<void(bool)> onLoaded) = 0;
};

class FolderCloudSave : public CloudSaveService {
 public:
  FolderCloudSave(std::string folder, std::string deviceId);
  ~FolderCloudSave() override;

  void Define(const std::string& id, Rule rule, int64_t defaultValue) override;
  int64_t Get(const std::string& id) const override;
  void Set(const std::string& id, int64_t value) override;
  void Add(const std::string& id, int64_t delta) override;
  void Save() override;
  void DeleteAll() override;
  void Initialize(std::function<void()> onInitialized) override;
  void Load(std::function<void(bool)> onLoaded) override;

  // Reads and merges the folder now, on this thread; false when it could not be read.
  bool LoadNow();
  void SetPoster(std::function<void(std::function<void()>)> post) { post_ = std::move(post); }
  // Now, in UTC ticks, for the latest-write order (tests move it).
  std::function<int64_t()> clock;

 private:
  struct Own {                   // what this device has written
    int64_t adds = 0, subs = 0;  // counters
    int64_t value = 0;           // others
    int64_t writtenAt = 0;
    bool written = false;
  };
  struct Merged {
    int64_t others = 0;  // counters: the other devices' additions minus subtractions
    int64_t value = 0;   // others: the merged value of the other devices
    int64_t writtenAt = 0;
    std::string device;
    bool any = false;
  };
  struct Variable {
    Rule rule;
    int64_t defaultValue;
    Own own;
    Merged others;
  };
  int64_t GetLocked(const Variable& v) const;
  void WriteLocked(Variable& v, int64_t value) const;
  void AddLocked(Variable& v, int64_t delta) const;
  void Finish(std::function<void()> fn);

  std::string folder_, device_;
  mutable std::mutex mutex_;
  std::map<std::string, Variable> vars_;
  std::function<void(std::function<void()>)> post_;
  std::vector<std::thread> workers_;
};

}  // namespace strilka
