// The flusher of the player's files: each replacement is in place when Write returns, and its flush runs
// later on the flusher's thread. A stand-in for the disk sees which file or folder each flush reached.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services/files.h"
#include "support/test_support.h"

namespace strilka {
namespace {

namespace fs = std::filesystem;

// What a file descriptor names: a file replaced since it was opened reads "<path> (deleted)".
std::string NameOf(int fd) {
  char name[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
  return n > 0 ? std::string(name, static_cast<size_t>(n)) : "?";
}

// The disk as the flusher sees it: every flush recorded by name; a flush can be held until let go, and
// the flushes of one file made to fail.
class Disk {
 public:
  files::Flusher::Sync Sync() {
    return [this](int fd) {
      std::unique_lock lock(mutex_);
      if (holdNext_) {
        holdNext_ = false;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
      }
      const std::string name = NameOf(fd);  // as it is once let go
      flushed_.push_back(name);
      return name == failing_ ? EIO : 0;
    };
  }
  void HoldNext() {
    std::lock_guard lock(mutex_);
    holdNext_ = true;
  }
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  void LetGo() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  void Fail(const std::string& name) {
    std::lock_guard lock(mutex_);
    failing_ = name;
  }
  std::vector<std::string> Flushed() {
    std::lock_guard lock(mutex_);
    return flushed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> flushed_;
  bool holdNext_ = false, held_ = false;
  std::string failing_;
};

TEST(Flusher, EveryFileIsFlushedThenItsFolderInTheOrderReplacedAndShutdownWaitsForAll) {
  testing::TempDir tmp;
  fs::create_directories(tmp.path() / "sync");
  const std::string a = tmp / "a", b = tmp / "b", c = tmp / "sync/c", folder = tmp.path().string();
  Disk disk;
  {
    files::Flusher flusher(disk.Sync());
    disk.HoldNext();
    flusher.Write(a, "a1");
    disk.WaitUntilHeld();  // a1's flush under way
    flusher.Write(b, "b1");
    flusher.Write(c, "c1");
    flusher.Write(b, "b2");  // b not begun yet: flushed once, where it was
    flusher.Write(a, "a2");  // a under way with the file it opened: a2 needs a flush of its own
    EXPECT_EQ(testing::ReadFile(a), "a2");  // in place before any flush of it
    EXPECT_EQ(testing::ReadFile(b), "b2");
    disk.LetGo();
  }
  const std::vector<std::string> expected = {
      a + " (deleted)", folder, b, folder, c, tmp / "sync", a, folder,
  };
  EXPECT_EQ(disk.Flushed(), expected);
  for (const auto& entry : fs::directory_iterator(tmp.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(Flusher, AFailedFlushIsToldOnceKeepsTheFileReadableAndIsTriedAgainWithTheNextSave) {
  testing::TempDir tmp;
  const std::string a = tmp / "a", b = tmp / "b";
  Disk disk;
  testing::CapturedLog log;
  files::Flusher flusher(disk.Sync());
  disk.Fail(a);
  flusher.Write(a, "a1");
  flusher.Drain();
  EXPECT_EQ(flusher.Failing(), 1u);
  EXPECT_EQ(testing::ReadFile(a), "a1");
  flusher.Write(b, "b1");  // tries a again, which fails again: not told twice
  flusher.Drain();
  EXPECT_EQ(flusher.Failing(), 1u);
  const std::string told = log.Text();
  EXPECT_NE(told.find("cannot flush " + a), std::string::npos) << told;
  EXPECT_EQ(told.find("cannot flush " + a), told.rfind("cannot flush " + a)) << told;
  EXPECT_EQ(told.find("cannot flush " + b), std::string::npos) << told;

  disk.Fail("");
  const size_t before = disk.Flushed().size();
  flusher.Write(b, "b2");
  flusher.Drain();
  EXPECT_EQ(flusher.Failing(), 0u);
  const std::vector<std::string> flushed = disk.Flushed();
  EXPECT_EQ(std::count(flushed.begin() + static_cast<std::ptrdiff_t>(before), flushed.end(), a), 1)
      << "a flushed again";
  EXPECT_EQ(testing::ReadFile(a), "a1");

  disk.Fail(a);  // failing again after a success is told again
  flusher.Write(a, "a2");
  flusher.Drain();
  EXPECT_NE(log.Text().find("cannot flush " + a, told.size()), std::string::npos) << log.Text();
  disk.Fail("");
}

// A write that cannot be made (a full disk) is thrown to the saver at once, the old file kept and nothing
// left to flush, whether the player's files go through a flusher or not.
TEST(Flusher, AWriteThatFailsIsThrownAtOnceAndKeepsTheOldFile) {
  testing::TempDir tmp;
  const std::string a = tmp / "a";
  Disk disk;
  files::Flusher flusher(disk.Sync());
  for (files::Flusher* through : {&flusher, static_cast<files::Flusher*>(nullptr)}) {
    SCOPED_TRACE(through ? "through the flusher" : "WriteAtomic");
    files::SetPlayerFileFlusher(through);
    files::WritePlayerFile(a, "kept");
    files::SetWriteFaultForTests([](const fs::path&) { return ENOSPC; });
    try {
      files::WritePlayerFile(a, "lost");
      ADD_FAILURE() << "the write went ahead";
    } catch (const files::FileError& e) {
      EXPECT_EQ(e.code(), ENOSPC);
    }
    files::SetWriteFaultForTests(nullptr);
    files::SetPlayerFileFlusher(nullptr);
    EXPECT_EQ(testing::ReadFile(a), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
    flusher.Drain();
  }
  // The one write that went through the flusher, flushed with its folder.
  EXPECT_EQ(disk.Flushed(), (std::vector<std::string>{a, tmp.path().string()}));
}

}  // namespace
}  // namespace strilka
