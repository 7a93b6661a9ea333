#include "platform/services/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/log.h"

namespace strilka::files {
namespace {

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path, int err) {
  throw FileError(std::string(what) + " " + path.string() + ": " + std::strerror(err), err);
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

// RegularOnly: never through a link, never a pipe or a device put in the file's place.
enum class Opening { Any, RegularOnly };

std::vector<uint8_t> ReadAll(const std::filesystem::path& path, uint64_t maxBytes,
                             Opening opening = Opening::Any) {
  const int flags = opening == Opening::RegularOnly ? O_NOFOLLOW | O_NONBLOCK : 0;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags));
  if (fd.get() < 0) Fail("cannot open", path, errno);
  // The size of what was opened, so that a huge (even sparse) file costs no read at all.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) Fail("cannot read", path, errno);
  if (opening == Opening::RegularOnly && !S_ISREG(st.st_mode))
    throw FileError(path.string() + " is not a regular file");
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
std::mutex faultMutex;
std::function<int(const std::filesystem::path&)> writeFault;

int FaultFor(const std::filesystem::path& path) {
  std::lock_guard lock(faultMutex);
  return writeFault ? writeFault(path) : 0;
}

#ifndef NDEBUG
// Debug and test builds only: STRILKA_KILL_AT_RENAME=N names every replacement on standard error and
// kills the process just before the Nth, so that a test can stop a real run at each of its saves.
void BeforeRename(const std::filesystem::path& path) {
  static const long killAt = [] {
    const char* v = std::getenv("STRILKA_KILL_AT_RENAME");
    return v ? std::strtol(v, nullptr, 10) : -1L;
  }();
  if (killAt < 0) return;
  static std::atomic<long> renames{0};
  const long n = ++renames;
  std::fprintf(stderr, "rename %ld %s\n", n, path.filename().c_str());
  std::fflush(stderr);
  if (n == killAt) ::kill(::getpid(), SIGKILL);
}
#else
void BeforeRename(const std::filesystem::path&) {}
#endif

}  // namespace

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path, uint64_t maxBytes) {
  return ReadAll(path, maxBytes);
}

std::string ReadText(const std::filesystem::path& path, uint64_t maxBytes) {
  std::vector<uint8_t> bytes = ReadAll(path, maxBytes);
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> ReadUntrusted(const std::filesystem::path& path, uint64_t maxBytes,
                                         std::string& problem) {
  try {
    std::vector<uint8_t> bytes = ReadAll(path, maxBytes, Opening::RegularOnly);
    return std::string(bytes.begin(), bytes.end());
  } catch (const FileTooLarge&) {
    problem = "larger than " + std::to_string(maxBytes) + " bytes";
  } catch (const FileError& e) {
    if (e.code() == ELOOP)
      problem = "a link, not a regular file";
    else
      problem = e.code() ? std::strerror(e.code()) : "not a regular file";
  }
  return std::nullopt;
}

namespace {

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path dir = path.parent_path();
  return dir.empty() ? "." : dir;
}

std::span<const uint8_t> BytesOf(std::string_view text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The temporary file written whole and renamed over `path`; `flush`: its data reaches the disk before
// the rename, and the rename after it.
void Replace(const std::filesystem::path& path, std::span<const uint8_t> data, bool flush) {
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(tempCounter++);
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) Fail("cannot create", temp, errno);
  if (int fault = FaultFor(path)) {
    ::close(fd.release());
    ::unlink(temp.c_str());
    Fail("cannot write", path, fault);
  }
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
  if (flush && ::fsync(fd.get()) != 0) failAndClean("cannot flush");
  if (::close(fd.release()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    Fail("cannot close", path, err);
  }
  BeforeRename(path);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    Fail("cannot replace", path, err);
  }
  if (!flush) return;
  // Make the rename itself durable.
  int dfd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

void WriteAtomic(const std::filesystem::path& path, std::span<const uint8_t> data) {
  Replace(path, data, true);
}

void WriteAtomic(const std::filesystem::path& path, std::string_view text) {
  WriteAtomic(path, BytesOf(text));
}

namespace {

std::atomic<Flusher*> playerFileFlusher{nullptr};

}  // namespace

struct Flusher::State {
  Sync sync;
  std::mutex mutex;
  std::condition_variable wake, idle;
  std::deque<std::filesystem::path> queue;       // in the order the files were replaced
  std::set<std::filesystem::path> failed, told;  // told: failures logged, until the file flushes
  bool busy = false, stop = false;
  std::thread thread;

  void QueueLocked(const std::filesystem::path& path) {
    if (std::find(queue.begin(), queue.end(), path) == queue.end()) queue.push_back(path);
    failed.erase(path);
  }
  void RetryFailedLocked() {
    // Copied: queueing takes each out of the set.
    for (const std::filesystem::path& path : std::vector(failed.begin(), failed.end()))
      QueueLocked(path);
  }
  void StartLocked() {
    if (!thread.joinable()) thread = std::thread([this] { Run(); });
    wake.notify_one();
  }

  // The file as it is now (a newer replacement included), then its folder, which holds the rename.
  int Flush(const std::filesystem::path& path) const {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0 && errno != ENOENT) return errno;  // gone since: only its folder to flush
    if (fd.get() >= 0) {
      if (int err = sync(fd.get())) return err;
    }
    Fd dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return errno;
    const int err = sync(dir.get());
    return err == EINVAL ? 0 : err;  // a file system that cannot flush a folder
  }

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stop || !queue.empty(); });
      if (queue.empty()) return;  // stopped, and nothing left
      const std::filesystem::path path = std::move(queue.front());
      queue.pop_front();
      busy = true;
      lock.unlock();
      const int err = Flush(path);
      lock.lock();
      bool tell = false;
      if (err == 0) {
        told.erase(path);
      } else {
        // Unless it was replaced again meanwhile: that flush is queued already.
        if (std::find(queue.begin(), queue.end(), path) == queue.end()) failed.insert(path);
        tell = told.insert(path).second;
      }
      if (tell) {  // still busy: a drain returns once it is said
        lock.unlock();
        engine_log::Error("cannot flush " + path.string() + " to the disk: " + std::strerror(err) +
                          "; tried again with the next save");
        lock.lock();
      }
      busy = false;
      if (queue.empty()) idle.notify_all();
    }
  }
};

Flusher::Flusher(Sync sync) : state_(std::make_unique<State>()) {
  state_->sync = sync ? std::move(sync) : [](int fd) { return ::fsync(fd) == 0 ? 0 : errno; };
}

Flusher::~Flusher() {
  Drain();
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_one();
  if (state_->thread.joinable()) state_->thread.join();
}

void Flusher::Write(const std::filesystem::path& path, std::span<const uint8_t> data) {
  Replace(path, data, false);
  std::lock_guard lock(state_->mutex);
  state_->RetryFailedLocked();
  state_->QueueLocked(path);
  state_->StartLocked();
}

void Flusher::Write(const std::filesystem::path& path, std::string_view text) {
  Write(path, BytesOf(text));
}

void Flusher::Drain() {
  std::unique_lock lock(state_->mutex);
  state_->RetryFailedLocked();
  if (state_->queue.empty() && !state_->busy) return;
  state_->StartLocked();
  state_->idle.wait(lock, [&] { return state_->queue.empty() && !state_->busy; });
}

size_t Flusher::Failing() const {
  std::lock_guard lock(state_->mutex);
  return state_->failed.size();
}

void WritePlayerFile(const std::filesystem::path& path, std::span<const uint8_t> data) {
  if (Flusher* flusher = playerFileFlusher.load())
    flusher->Write(path, data);
  else
    WriteAtomic(path, data);
}

void WritePlayerFile(const std::filesystem::path& path, std::string_view text) {
  WritePlayerFile(path, BytesOf(text));
}

void SetPlayerFileFlusher(Flusher* flusher) {
  playerFileFlusher.store(flusher);
}

void SetWriteFaultForTests(std::function<int(const std::filesystem::path&)> fault) {
  std::lock_guard lock(faultMutex);
  writeFault = std::move(fault);
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // the hold ends with the descriptor
}

FolderLock FolderLock::Take(const std::filesystem::path& folder, std::string& holder) {
  const std::filesystem::path file = folder / ".lock";
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  // A folder that cannot be written to holds the folder itself: nothing is saved there anyway, but two
  // processes still do not play on it at once.
  if (fd < 0) fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FileError("cannot open " + folder.string() + ": " + std::strerror(errno), errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    char pid[32] = {};
    const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
    ::close(fd);
    if (err != EWOULDBLOCK)
      throw FileError("cannot lock " + folder.string() + ": " + std::strerror(err), err);
    std::string text(pid, n > 0 ? static_cast<size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
      text.pop_back();
    holder = text.empty() ? "another process" : "process " + text;
    return FolderLock();
  }
  // Who holds it, for the message a second start shows.
  const std::string self = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {  // fails on the folder itself: the hold stands without the note
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, self.data(), self.size(), 0);
  }
  return FolderLock(fd);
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
