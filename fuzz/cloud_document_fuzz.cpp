// A document in the sync folder, written by another device or a sync tool: joined as the load does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/base/log.h"
#include "platform/services/cloud_save.h"
#include "platform/services/files.h"
#include "playerdata/cloud_sync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = "/tmp/strilka-fuzz-sync-" + std::to_string(::getpid());
  static const bool ready = [] {
    std::filesystem::create_directories(folder);
    strilka::Log::SetSink([](strilka::LogLevel, std::string_view) {});
    return true;
  }();
  (void)ready;
  strilka::files::WriteAtomic(folder + "/other.json",
                              std::string_view(reinterpret_cast<const char*>(data), size));
  strilka::FolderCloudSave cloud(folder, "me");
  strilka::DefineCloudVariables(cloud);
  cloud.LoadNow();
  (void)cloud.Get("Lamps");
  (void)cloud.Get("NoAdsTime");
  cloud.Set("Reward_Day", 3);
  return 0;
}
