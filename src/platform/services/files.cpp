#include "platform/services/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace strilka::files {
namespace {

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path, int err) {
  throw FileError(std::string(what) + " " + path.string() + ": " + std::strerror(err));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

[[noreturn]] void TooLarge(const std::filesystem::path& path, uint64_t maxBytes) {
  throw FileTooLarge(path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path, uint64_t maxBytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) Fail("cannot open", path, errno);
  // The size of what was opened, so that a huge (even sparse) file costs no read at all.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) Fail("cannot read", path, errno);
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > maxBytes) TooLarge(path, maxBytes);
  std::vector<uint8_t> out;
  if (S_ISREG(st.st_mode)) out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot read", path, errno);
    }
    if (n == 0) break;
    if (static_cast<uint64_t>(n) > maxBytes - out.size()) TooLarge(path, maxBytes);
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

std::atomic<unsigned> tempCounter{0};
std::mutex folderMutex;
std::string folderOverride;

}  // namespace

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path, uint64_t maxBytes) {
  return ReadAll(path, maxBytes);
}

std::string ReadText(const std::filesystem::path& path, uint64_t maxBytes) {
  std::vector<uint8_t> bytes = ReadAll(path, maxBytes);
  return std::string(bytes.begin(), bytes.end());
}

void WriteAtomic(const std::filesystem::path& path, std::span<const uint8_t> data) {
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(tempCounter++);
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) Fail("cannot create", temp, errno);
  auto failAndClean = [&](std::string_view what) {
    int err = errno;
    ::close(fd.release());
    ::unlink(temp.c_str());
    Fail(what, path, err);
  };
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failAndClean("cannot write");
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) failAndClean("cannot flush");
  if (::close(fd.release()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    Fail("cannot close", path, err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    Fail("cannot replace", path, err);
  }
  // Make the rename itself durable.
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void WriteAtomic(const std::filesystem::path& path, std::string_view text) {
  WriteAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string DataFolder() {
  {
    std::lock_guard lock(folderMutex);
    if (!folderOverride.empty()) return folderOverride;
  }
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/strilka";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/strilka";
  return "./strilka-data";
}

void SetDataFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  std::lock_guard lock(folderMutex);
  folderOverride = std::move(folder);
}

}  // namespace strilka::files
