#pragma once

// What the targets that go through files share: a folder of the fuzzing process's own, and a quiet log.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/base/log.h"

namespace strilka::fuzz {

// "/tmp/strilka-fuzz-NAME-PID", made on the first call, which also silences both log channels.
inline std::string Folder(const std::string& name) {
  std::string folder = "/tmp/strilka-fuzz-" + name + "-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  Log::SetSink([](LogLevel, std::string_view) {});
  return folder;
}

}  // namespace strilka::fuzz
