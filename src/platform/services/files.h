#pragma once

// Whole-file reads, atomic replacement and the per-user data folder.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace strilka::files {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file larger than its reader takes: refused from its size, before anything of it is read.
class FileTooLarge : public FileError {
 public:
  using FileError::FileError;
};

inline constexpr uint64_t kAnySize = UINT64_MAX;

// Whole-file read. Throws FileError naming the path and the system's reason, and FileTooLarge for a file
// of more than `maxBytes` (also one that grows past it while it is read).
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path, uint64_t maxBytes = kAnySize);
std::string ReadText(const std::filesystem::path& path, uint64_t maxBytes = kAnySize);

// Replaces the file in one step: a temporary file beside it is written, flushed to disk and renamed over
// the old one, so a crash or a full disk leaves either the old or the new contents, never a mix.
// Throws FileError; on failure the old file is untouched and the temporary file is removed.
void WriteAtomic(const std::filesystem::path& path, std::span<const uint8_t> data);
void WriteAtomic(const std::filesystem::path& path, std::string_view text);

// The per-user data folder (no trailing slash). Defaults to $XDG_DATA_HOME/strilka, else
// ~/.local/share/strilka; `SetDataFolder` overrides it (the --data-dir option).
std::string DataFolder();
void SetDataFolder(std::string folder);

}  // namespace strilka::files
