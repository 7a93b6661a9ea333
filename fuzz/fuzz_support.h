#pragma once

// What the targets that go through files share: a folder of the fuzzing process's own, and a quiet log.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/base/log.h"

namespace strilka::fuzz {

// "strilka-fuzz-NAME-PID" in memory where the system has a memory file system (every save is flushed
// to disk, and a run makes several), else under /tmp; made on the first call, which also silences
// both log channels.
inline std::string Folder(const std::string& name) {
  std::error_code ec;
  const std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
  std::string folder = base + "/strilka-fuzz-" + name + "-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  Log::SetSink([](LogLevel, std::string_view) {});
  return folder;
}

}  // namespace strilka::fuzz
