#pragma once

// Clocks for the frame loop: the real one and a manual one for tests and scripted runs.

#include <chrono>

namespace strilka {

// Seconds on a monotonic clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() = 0;
};

class SystemClock : public Clock {
 public:
  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Time moves only when told to: tests and scripted runs.
class ManualClock : public Clock {
 public:
  double Now() override { return now_; }
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0;
};

}  // namespace strilka
