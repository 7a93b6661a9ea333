// The preference store's file, and the old progress records kept in it, as they are read at start.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/log.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "playerdata/progress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = "/tmp/strilka-fuzz-prefs-" + std::to_string(::getpid()) + ".json";
  static const bool quiet = [] {
    strilka::Log::SetSink([](strilka::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  strilka::files::WriteAtomic(file, std::string_view(reinterpret_cast<const char*>(data), size));
  strilka::Preferences prefs(file);
  (void)prefs.GetString("ProgressKeyUA");
  (void)prefs.GetInt("StageKey", 0);
  (void)prefs.GetFloat("SetKey_Music", 1);
  return 0;
}
