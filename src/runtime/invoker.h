#pragma once

// Runs work on the main thread later: named actions executed by id (often from callbacks of outside
// services on other threads), delayed actions, a per-frame hook, and routines on an object that
// survives scene loads.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/signal.h"
#include "platform/core/node.h"

namespace strilka {

class Invoker : public Component {
 public:
  struct ActionWithDelay {
    std::function<void()> Action;
    double ExecuteTime;
  };

  static Invoker* Instance() { return instance_; }

  Event OnUpdate;

  // False when the action is empty or the id is taken; a registration is never replaced.
  bool Register(std::function<void()> action, const std::string& id);
  bool Register(std::function<void()> action, const std::string& className, const std::string& methodName,
                const std::string& paramName);
  bool Unregister(const std::string& id);
  bool Unregister(const std::string& className, const std::string& methodName, const std::string& paramName);
  // Queues a registered id for the next pass; false (and nothing) for an unknown id. Any thread.
  bool Execute(const std::string& id);
  bool Execute(const std::string& className, const std::string& methodName, const std::string& paramName);
  // Runs the action once `delay` seconds of game time have passed. Any thread.
  void DelayAction(std::function<void()> action, double delay);
  // A routine on the invoker's object, so that it outlives the caller's object.
  void StartCor(Routine routine);

  static std::string Id(const std::string& className, const std::string& methodName,
                        const std::string& paramName) {
    return className + "." + methodName + "." + paramName;
  }

  void Awake() override;
  void OnDestroy() override;
  void Update() override { Pass(); }
  // The per-frame pass: queued ids, then due delayed actions, then OnUpdate.
  void Pass();

 private:
  static inline Invoker* instance_ = nullptr;
  std::thread::id mainThread_;
  std::mutex actionsMutex_;
  std::map<std::string, std::function<void()>> actions_;
  std::mutex executionsMutex_;
  std::deque<std::string> executions_;
  std::recursive_mutex delayMutex_;
  std::vector<ActionWithDelay> delayActions_;
  std::atomic<double> now_{0};
};

}  // namespace strilka
