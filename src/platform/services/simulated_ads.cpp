/*
 * Answers ad requests from one worker thread that runs timed jobs, earliest first. Initialize,
 * Load and Show pass their listener calls to After and do not wait for them, so a listener must
 * live until it is called; a show that is to succeed goes to the main thread first, to present the
 * ad. One mutex guards the queue, the random generator and the flags.
 */
#include "platform/services/simulated_ads.h"

namespace strilka {

SimulatedAds::SimulatedAds(SimulatedAdsSettings settings, Presenter present,
                           std::function<void(std::function<void()>)> toMainThread)
    : settings_(settings), present_(std::move(present)), toMainThread_(std::move(toMainThread)) {
  worker_ = std::thread([this] { Loop(); });
}

SimulatedAds::~SimulatedAds() {
  {
    std::lock_guard lock(mutex_);
    // Jobs still waiting are dropped and their listeners hear nothing; one already running
    // finishes before the join returns.
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void SimulatedAds::After(double seconds, std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push(Job{
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds)),
        order_++, std::move(fn)});
  }
  wake_.notify_all();
}

void SimulatedAds::Loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (jobs_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // A copy: the queue may grow (and move) while this waits.
    const auto due = jobs_.top().due;
    if (due > std::chrono::steady_clock::now()) {
      // A new job ends this wait early, and the loop looks again: the new one may be due sooner.
      wake_.wait_until(lock, due);
      continue;
    }
    std::function<void()> fn = jobs_.top().fn;
    jobs_.pop();
    // Released because a job may lock the mutex itself, as the one from Initialize does.
    lock.unlock();
    fn();
    lock.lock();
  }
}

void SimulatedAds::Initialize(const std::string& gameId, bool, AdInitListener* listener) {
  After(settings_.initDelay, [this, gameId, listener] {
    if (gameId.empty()) {
      listener->OnInitializationFailed(1, "no game id");
      return;
    }
    {
      std::lock_guard lock(mutex_);
      initialized_ = true;
    }
    listener->OnInitializationComplete();
  });
}

bool SimulatedAds::IsInitialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

void SimulatedAds::Load(const std::string& unit, AdLoadListener* listener) {
  bool filled;
  {
    std::lock_guard lock(mutex_);
    // The draw lies in [0, 1): with a fill of 0.25, 0.2 finds an ad and 0.25 does not.
    filled = std::uniform_real_distribution<double>(0, 1)(random_) < settings_.fill;
  }
  After(settings_.loadLatency, [unit, listener, filled] {
    if (filled) {
      listener->OnAdLoaded(unit);
    } else {
      listener->OnAdFailedToLoad(unit, 3, "no ad to show");
    }
  });
}

void SimulatedAds::Show(const std::string& unit, AdShowListener* listener) {
  if (settings_.showFails) {
    After(0.05, [unit, listener] { listener->OnShowFailure(unit, 4, "the ad could not be shown"); });
    return;
  }
  toMainThread_([this, unit, listener] {
    present_(unit, settings_.seconds, [this, unit, listener](bool watched) {
      // Queued so that the listener is called on the worker, whichever thread reports the end.
      After(0, [unit, listener, watched] {
        listener->OnShowComplete(unit, watched ? AdShowCompletion::Completed : AdShowCompletion::Skipped);
      });
    });
    After(0, [unit, listener] { listener->OnShowStart(unit); });
  });
}

}  // namespace strilka
