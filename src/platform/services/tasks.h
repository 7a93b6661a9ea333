#pragma once

// Worker tasks whose continuations run on the main thread, in the frame loop.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace strilka {

// Functions posted from any thread, run on the main thread when the loop drains the queue.
class MainThreadQueue {
 public:
  void Post(std::function<void()> fn);
  // Runs what was posted before this call (what the functions post runs at the next drain).
  size_t Drain();
  size_t Pending() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads = 0);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(std::function<void()> job);

  // `work` on a worker; then `then(result)` on the main thread through `queue`. An exception in `work`
  // reaches `then` as a failed future.
  template <class T>
  void Run(std::function<T()> work, std::function<void(std::future<T>)> then, MainThreadQueue& queue) {
    Submit([work = std::move(work), then = std::move(then), &queue]() mutable {
      std::promise<T> promise;
      try {
        if constexpr (std::is_void_v<T>) {
          work();
          promise.set_value();
        } else {
          promise.set_value(work());
        }
      } catch (...) {
        promise.set_exception(std::current_exception());
      }
      auto future = std::make_shared<std::future<T>>(promise.get_future());
      queue.Post([then = std::move(then), future]() mutable { then(std::move(*future)); });
    });
  }

 private:
  void Loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace strilka
