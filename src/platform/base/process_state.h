#pragma once

// Process-wide state of the static services: each service registers how to reset its state here, and a
// test resets all of it with one call.

#include <functional>

namespace strilka {

class ProcessState {
 public:
  // Registers a reset; returns true so that a service can register from a static initialiser.
  static bool OnReset(std::function<void()> reset);
  // Back to the state of a fresh process: every registered reset, in registration order.
  static void ResetAll();
};

}  // namespace strilka
