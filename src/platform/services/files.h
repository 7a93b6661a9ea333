#pragma once

// Whole-file reads, atomic replacement and the per-user data folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace strilka::files {

class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
  // The system's error number (ENOSPC, EROFS, …); 0 when there was none.
  int code() const { return code_; }

 private:
  int code_;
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
// A file that came from outside (another device, a server): a regular file only (no link, pipe or
// device) and no larger than `maxBytes`, both checked before anything is read. None when it is not, with
// the reason in `problem`.
std::optional<std::string> ReadUntrusted(const std::filesystem::path& path, uint64_t maxBytes,
                                         std::string& problem);

// Replaces the file in one step: a temporary file beside it is written, flushed to disk and renamed over
// the old one, so a crash or a full disk leaves either the old or the new contents, never a mix.
// Throws FileError; on failure the old file is untouched and the temporary file is removed.
void WriteAtomic(const std::filesystem::path& path, std::span<const uint8_t> data);
void WriteAtomic(const std::filesystem::path& path, std::string_view text);

// The player's files replaced without waiting for the disk. Write does what WriteAtomic does up to and
// with the rename, on the calling thread: a write error (a full disk) is thrown at once and the old file
// kept, and a process killed at any moment after the call finds the new contents. The two flushes (the
// new file, then its folder) run on the flusher's one thread, started with the first write, in the order
// the files were replaced; a file replaced again before its flush began is flushed once. A flush that
// fails is logged once with the path and tried again with the next write or drain. Until a file's flush
// has run, a power cut may take its last replacement away (ext4 and f2fs write a file renamed over
// another with the rename, so the old contents stay), never the old contents.
class Flusher {
 public:
  // Flushes one open file or folder: 0, or the system's error number (tests stand in for the disk).
  using Sync = std::function<int(int fd)>;
  explicit Flusher(Sync sync = nullptr);
  // Drains, then stops the thread.
  ~Flusher();
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;

  void Write(const std::filesystem::path& path, std::span<const uint8_t> data);
  void Write(const std::filesystem::path& path, std::string_view text);
  // Returns once every flush asked for so far has run; those that failed are tried once more first.
  void Drain();
  // Files whose last flush failed, waiting for the next try.
  size_t Failing() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The player's own files (their data, preferences, cloud document): through the flusher the program set
// (the game does), else as WriteAtomic (the tools and the studio, which wait for their files).
void WritePlayerFile(const std::filesystem::path& path, std::span<const uint8_t> data);
void WritePlayerFile(const std::filesystem::path& path, std::string_view text);
// None: WriteAtomic again. The flusher must outlive every write through it.
void SetPlayerFileFlusher(Flusher* flusher);

// Tests make writes fail as a full disk would: `fault` gives the error number for a path (0: the write
// goes ahead). Empty to end it.
void SetWriteFaultForTests(std::function<int(const std::filesystem::path&)> fault);

// An exclusive hold on a folder for this process's life: a second process asking for it is refused.
// Empty, with `holder` naming who has it, when another process holds it.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FolderLock& operator=(FolderLock&& other) noexcept;
  ~FolderLock();
  explicit operator bool() const { return fd_ >= 0; }
  static FolderLock Take(const std::filesystem::path& folder, std::string& holder);

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The per-user data folder (no trailing slash). Defaults to $XDG_DATA_HOME/strilka, else
// ~/.local/share/strilka; `SetDataFolder` overrides it (the --data-dir option).
std::string DataFolder();
void SetDataFolder(std::string folder);

}  // namespace strilka::files
