#include "studio/generator/gen_fill.h"

#include <algorithm>

#include "platform/base/text.h"
#include "studio/generator/gen_board.h"
#include "tools/generator/autofill.h"
#include "tools/generator/word_text.h"

namespace strilka::Generator {

constexpr double kRoundSeconds = 0.5;

// What the worker reads and writes: copied from the board before it starts, so the board may change
// (and the workbench close) while it runs.
struct BoardFill::Job {
  Layout layout;
  std::vector<size_t> slots;          // the board's slot of each layout slot
  std::vector<char16_t> fixed;        // by y * width + x: the author's letter, lower case, or 0
  std::vector<std::u16string> taken;  // answers already complete on the board
  std::atomic<bool> cancelled{false};
  std::atomic<int> attempts{0};
  std::optional<std::vector<std::u16string>> answers;
};

BoardFill::~BoardFill() {
  Cancel();
  if (running_.valid()) running_.wait();
}

bool BoardFill::Start(const GenManager& manager, const WordFind& words, const WordFilter& filter,
                      double seconds, uint64_t seed) {
  if (state_ == State::Running) return false;
  auto job = std::make_shared<Job>();
  const Vec2i size = manager.boardSize();
  job->layout.size = size;
  job->layout.clue.assign(static_cast<size_t>(size.x * size.y), 1);
  job->fixed.assign(job->layout.clue.size(), 0);
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x) {
      const char16_t c = manager.Letter({x, y});
      if (c != manager.DOT && c != u' ' && c != 0)
        job->fixed[static_cast<size_t>(y * size.x + x)] = Lower(std::u16string(1, c))[0];
    }
  const auto& all = manager.Words();
  for (size_t i = 0; i < all.size(); ++i) {
    const GenWord& w = *all[i];
    if (w.CellsPos.size() < 2) continue;
    for (const Vec2i& p : w.CellsPos)
      job->layout.clue[static_cast<size_t>(p.y * size.x + p.x)] = 0;
    if (manager.IsValueSetted(w)) {
      job->taken.push_back(Lower(manager.WordText(w)));
      continue;
    }
    if (!w.HasQuestion()) continue;
    Slot s;
    s.cells = w.CellsPos;
    s.horizontal = w.CellsPos[0].y == w.CellsPos[1].y;
    Vec2i lo = w.CellsQPos[0];
    for (const Vec2i& q : w.CellsQPos)
      lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
    s.clue = lo;
    // The fill asks allowedIn once for all the slots of one length and clue area; an area of its own
    // for each slot (the fill reads it for nothing else) binds the author's letters to their own slot.
    s.clueSize = {static_cast<int>(job->layout.slots.size()) + 1, 0};
    job->layout.slots.push_back(std::move(s));
    job->slots.push_back(i);
  }
  if (job->layout.slots.empty()) return false;
  undo_.clear();
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x)
      undo_.push_back(manager.Letter({x, y}));
  job_ = job;
  state_ = State::Running;
  started_ = std::chrono::steady_clock::now();
  running_ = std::async(std::launch::async, [job, &words, filter, seed, seconds] {
    FillOptions options;
    options.filter = filter;
    options.seed = seed;
    // Cancelled: no word is allowed any more, and the search runs out at its next attempt.
    options.allowed = [job](const std::u16string& word) {
      return !job->cancelled.load() &&
             std::find(job->taken.begin(), job->taken.end(), word) == job->taken.end();
    };
    options.allowedIn = [job](const Slot& slot, const std::u16string& word) {
      if (job->cancelled.load()) return false;
      for (size_t i = 0; i < slot.cells.size() && i < word.size(); ++i) {
        const char16_t f =
            job->fixed[static_cast<size_t>(slot.cells[i].y * job->layout.size.x + slot.cells[i].x)];
        if (f != 0 && f != word[i]) return false;
      }
      return true;
    };
    // In short rounds, each with a new seed, so that a cancel or the time limit ends it soon.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (uint64_t round = 0; !job->cancelled.load() && std::chrono::steady_clock::now() < end; ++round) {
      options.seed = seed + round;
      options.timeLimitSeconds = std::min(
          kRoundSeconds, std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count());
      FillStats stats;
      job->answers = AutoFill(job->layout, words, options, &stats);
      job->attempts += stats.attempts;
      if (job->answers) break;
    }
  });
  return true;
}

void BoardFill::Cancel() {
  if (job_) job_->cancelled = true;
}

int BoardFill::Attempts() const {
  return job_ ? job_->attempts.load() : 0;
}

void BoardFill::Wait() {
  if (running_.valid()) running_.wait();
}

double BoardFill::Seconds() const {
  if (state_ != State::Running) return seconds_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

BoardFill::State BoardFill::Poll(GenManager& manager) {
  if (state_ != State::Running || running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return state_;
  running_.get();
  seconds_ = Seconds();
  std::shared_ptr<Job> job = std::move(job_);
  if (job->cancelled) {
    state_ = State::Cancelled;
  } else if (!job->answers) {
    state_ = State::NotFound;
  } else {
    // The board may have lost slots meanwhile: only those still there, at the same cells, are filled.
    const auto& all = manager.Words();
    for (size_t k = 0; k < job->slots.size(); ++k) {
      const size_t i = job->slots[k];
      if (i >= all.size() || all[i]->CellsPos != job->layout.slots[k].cells) continue;
      std::u16string upper;
      for (char16_t c : (*job->answers)[k])
        upper += text::ToUpper(c);
      manager.WordSetValue(all[i]->CellsPos, upper);
    }
    canUndo_ = true;
    state_ = State::Filled;
  }
  return state_;
}

bool BoardFill::Undo(GenManager& manager) {
  const Vec2i size = manager.boardSize();
  if (!canUndo_ || state_ == State::Running || undo_.size() != static_cast<size_t>(size.x * size.y))
    return false;
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x)
      manager.WordSetValue({{x, y}}, std::u16string(1, undo_[static_cast<size_t>(y * size.x + x)]));
  canUndo_ = false;
  state_ = State::Idle;
  return true;
}

}  // namespace strilka::Generator
