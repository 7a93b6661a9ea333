#pragma once

// A small summary of the player's data in the cloud save: solved counts per language and stage, the
// lamps and the two timers; pushed on every change and merged with the device's data at start-up.

#include <atomic>
#include <string>

#include "model/cross_id.h"
#include "platform/services/cloud_save.h"

namespace strilka {

struct CloudSave {
  static inline std::atomic<bool> Initialized{false};
  static inline std::atomic<bool> Loaded{false};

  // The service behind the variables (the program sets it; without one every call does nothing).
  static void SetService(CloudSaveService* service);
  static CloudSaveService* Service() { return service_; }
  // Defines the variables, connects the user data's reports, and starts the service's initialisation
  // and first load.
  static void Initialize();
  static void SyncProgress();
  static void Marksolved(const CrossId& id);
  static void LampsChange(int delta);
  static void UpTimeBonus(int64_t dateTime, int day);
  static void UpTimeNoAds(int64_t dateTime);
  static void DeleteCloudData();

  // The sync folder by default: beside the data folder, for a file-sync tool to carry between devices.
  static std::string DefaultSyncFolder();
  // This device's id in the sync folder, made once and kept in the preference store ("CloudDeviceId").
  static std::string DeviceId();
  // "UA_Easy" … "RU_Extra".
  static std::string StageVariable(Language language, Stage stage);
  static void Reset();

 private:
  // Writes this device's document when something changed since the last time.
  static void Push();
  static inline CloudSaveService* service_ = nullptr;
  static inline bool changed_ = false;
};

// The variable ids with their kinds, rules and defaults.
void DefineCloudVariables(CloudSaveService& service);

}  // namespace strilka
