#pragma once

// Routines: work that spans frames, written as C++20 coroutines.
//
//   Routine Blink(Image& image) {
//     for (;;) {
//       image.color.a = 1 - image.color.a;
//       co_await WaitSeconds(0.5);
//     }
//   }
//   engine.StartRoutine(node, Blink(image));
//
// A routine runs at once up to its first wait, then from the frame loop. It belongs to its host node
// and stops when the host is deactivated or destroyed.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace strilka {

struct Wait {
  enum class Kind { NextFrame, EndOfFrame, Seconds, SecondsRealtime, FixedStep, Until };
  Kind kind = Kind::NextFrame;
  double duration = 0;          // Seconds / SecondsRealtime: relative when requested
  std::function<bool()> until;  // Until: resume once true
};

inline Wait WaitNextFrame() {
  return Wait{Wait::Kind::NextFrame, 0, {}};
}
inline Wait WaitForEndOfFrame() {
  return Wait{Wait::Kind::EndOfFrame, 0, {}};
}
inline Wait WaitSeconds(double seconds) {
  return Wait{Wait::Kind::Seconds, seconds, {}};
}
inline Wait WaitSecondsRealtime(double seconds) {
  return Wait{Wait::Kind::SecondsRealtime, seconds, {}};
}
inline Wait WaitFixedStep() {
  return Wait{Wait::Kind::FixedStep, 0, {}};
}
inline Wait WaitUntil(std::function<bool()> condition) {
  return Wait{Wait::Kind::Until, 0, std::move(condition)};
}
inline Wait WaitWhile(std::function<bool()> condition) {
  return Wait{Wait::Kind::Until, 0, [c = std::move(condition)] { return !c(); }};
}

class Routine {
 public:
  struct promise_type {
    Wait wait;
    std::coroutine_handle<promise_type> child;  // a nested routine this one waits for
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(Wait w) {
      wait = std::move(w);
      return {};
    }
    // co_await another routine: it runs in place of this one until it ends.
    std::suspend_always await_transform(Routine&& nested) {
      child = nested.Release();
      wait = WaitNextFrame();
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  Handle Release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

}  // namespace strilka
