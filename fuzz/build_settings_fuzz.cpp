// The build settings file (assets/settings.json) and the assignments that override it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/services/build_settings.h"
#include "platform/services/files.h"

// Writes the input to a settings file, loads it and gets every key it reports, then applies the
// same bytes as an assignment. A SettingsError ends the input quietly, so text that Load rejects
// this way never reaches Apply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = strilka::fuzz::Folder("settings") + "/settings.json";
  const std::string text(reinterpret_cast<const char*>(data), size);
  strilka::files::WriteAtomic(file, text);
  try {
    strilka::BuildSettings settings = strilka::BuildSettings::Load(file);
    for (const std::string& key : settings.Keys())
      (void)settings.Get(key);
    settings.Apply(text);
  } catch (const strilka::SettingsError&) {
  }
  return 0;
}
