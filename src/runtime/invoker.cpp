#include "runtime/invoker.h"

#include "platform/core/engine.h"

namespace strilka {

void Invoker::Awake() {
  if (instance_ && instance_ != this) {
    engine().Destroy(node());
    return;
  }
  instance_ = this;
  mainThread_ = std::this_thread::get_id();
  now_ = engine().time();
  engine().DontDestroyOnLoad(node());
}

void Invoker::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

bool Invoker::Register(std::function<void()> action, const std::string& id) {
  if (!action) return false;
  std::lock_guard lock(actionsMutex_);
  return actions_.emplace(id, std::move(action)).second;
}

bool Invoker::Register(std::function<void()> action, const std::string& c, const std::string& m,
                       const std::string& p) {
  return Register(std::move(action), Id(c, m, p));
}

bool Invoker::Unregister(const std::string& id) {
  std::lock_guard lock(actionsMutex_);
  return actions_.erase(id) > 0;
}

bool Invoker::Unregister(const std::string& c, const std::string& m, const std::string& p) {
  return Unregister(Id(c, m, p));
}

bool Invoker::Execute(const std::string& id) {
  {
    std::lock_guard lock(actionsMutex_);
    if (!actions_.contains(id)) return false;
  }
  std::lock_guard lock(executionsMutex_);
  executions_.push_back(id);
  return true;
}

bool Invoker::Execute(const std::string& c, const std::string& m, const std::string& p) {
  return Execute(Id(c, m, p));
}

void Invoker::DelayAction(std::function<void()> action, double delay) {
  // Off the main thread the clock of the last pass stands in for the game clock, which only the main
  // thread may read.
  double now = std::this_thread::get_id() == mainThread_ ? engine().time() : now_.load();
  std::lock_guard lock(delayMutex_);
  delayActions_.push_back(ActionWithDelay{std::move(action), now + delay});
}

void Invoker::StartCor(Routine routine) {
  StartRoutine(std::move(routine));
}

void Invoker::Pass() {
  const double now = engine().time();
  now_ = now;
  // Queued ids, oldest first; ids queued by the actions themselves run in this pass too.
  for (;;) {
    std::string id;
    {
      std::lock_guard lock(executionsMutex_);
      if (executions_.empty()) break;
      id = std::move(executions_.front());
      executions_.pop_front();
    }
    std::function<void()> action;
    {
      std::lock_guard lock(actionsMutex_);
      auto it = actions_.find(id);
      if (it != actions_.end()) action = it->second;
    }
    if (action) action();
  }
  {
    // The lock is held for the whole walk; it is re-entrant, so due actions may delay further actions,
    // which this walk then reaches.
    std::lock_guard lock(delayMutex_);
    for (size_t i = 0; i < delayActions_.size();) {
      if (delayActions_[i].ExecuteTime <= now) {
        std::function<void()> action = std::move(delayActions_[i].Action);
        delayActions_.erase(delayActions_.begin() + static_cast<std::ptrdiff_t>(i));
        if (action) action();
      } else {
        ++i;
      }
    }
  }
  OnUpdate.Invoke();
}

}  // namespace strilka
