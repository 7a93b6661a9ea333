#pragma once

// A process stopped at a save, without stopping the test: from the nth file replacement on, every one
// fails and leaves the old file, so the folder holds what it held just before the nth.

#include <cerrno>
#include <memory>

#include "platform/services/files.h"

namespace strilka::testing {

class CutWritesFrom {
 public:
  // n = 0: nothing fails; the replacements are only counted.
  explicit CutWritesFrom(int n, int err = EIO) : count_(std::make_shared<int>(0)) {
    files::SetWriteFaultForTests(
        [count = count_, n, err](const std::filesystem::path&) { return ++*count >= n && n > 0 ? err : 0; });
  }
  ~CutWritesFrom() { files::SetWriteFaultForTests(nullptr); }
  CutWritesFrom(const CutWritesFrom&) = delete;
  CutWritesFrom& operator=(const CutWritesFrom&) = delete;
  int Writes() const { return *count_; }

 private:
  std::shared_ptr<int> count_;
};

}  // namespace strilka::testing
