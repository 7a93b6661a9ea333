/*
 * Collects reset callbacks in one mutex-guarded list and runs them all on demand.
 */
#include "platform/base/process_state.h"

#include <mutex>
#include <vector>

namespace strilka {
namespace {

struct Resets {
  std::mutex mutex;
  std::vector<std::function<void()>> all;
};
// Built on first use, so registering from another file's static initialiser works whatever the
// initialisation order.
Resets& TheResets() {
  static Resets r;
  return r;
}

}  // namespace

bool ProcessState::OnReset(std::function<void()> reset) {
  Resets& r = TheResets();
  std::lock_guard lock(r.mutex);
  r.all.push_back(std::move(reset));
  return true;
}

void ProcessState::ResetAll() {
  std::vector<std::function<void()>> all;
  {
    Resets& r = TheResets();
    std::lock_guard lock(r.mutex);
    all = r.all;
  }
  // Runs on a copy with the mutex released, so a reset may call OnReset without deadlocking.
  for (auto& reset : all)
    reset();
}

}  // namespace strilka
