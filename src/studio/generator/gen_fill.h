#pragma once

// The workbench's Fill: every open slot of the board filled from the word lists off the main thread,
// the author's letters kept; cancellable, and undone as one step.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/generator/word_find.h"

namespace strilka::Generator {

class GenManager;

class BoardFill {
 public:
  enum class State { Idle, Running, Filled, NotFound, Cancelled };

  ~BoardFill();
  // Starts a fill of the board's open slots with clue areas; false (and nothing started) while one runs
  // or when no slot is open. It gives up after `seconds`. `words` must stay loaded while it runs.
  bool Start(const GenManager& manager, const WordFind& words, const WordFilter& filter, double seconds = 30,
             uint64_t seed = 1);
  void Cancel();
  // Blocks until the running fill ends (script steps and tests); Poll then takes its result.
  void Wait();
  // Once the fill has ended: its answers written onto the board (Filled) and the board before kept for
  // Undo. Call every frame.
  State Poll(GenManager& manager);
  State state() const { return state_; }
  double Seconds() const;
  // The fill's attempts so far (its progress while it runs).
  int Attempts() const;
  // The board's letters as they were before the last fill; false when there is nothing to undo.
  bool Undo(GenManager& manager);

 private:
  struct Job;
  std::shared_ptr<Job> job_;
  std::future<void> running_;
  State state_ = State::Idle;
  std::chrono::steady_clock::time_point started_;
  double seconds_ = 0;
  std::vector<char16_t> undo_;
  bool canUndo_ = false;
};

}  // namespace strilka::Generator
