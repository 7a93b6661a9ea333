// The simulated ad network: answers later on its own thread, fills or not, and shows its ads on the
// overlay, which tells how each ended.

#include "platform/services/simulated_ads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/ui/ad_overlay.h"
#include "platform/ui/text.h"
#include "support/test_host.h"

namespace strilka {
namespace {

// Writes down every answer, whichever thread it comes on.
struct Listener : AdInitListener, AdLoadListener, AdShowListener {
  // Guards `heard`, as answers can arrive on the network's own thread while the test reads them.
  std::mutex mutex;
  std::vector<std::string> heard;
  void Note(std::string s) {
    std::lock_guard lock(mutex);
    heard.push_back(std::move(s));
  }
  // Returns a copy made under the lock, so the caller can compare it while more answers come in.
  std::vector<std::string> Heard() {
    std::lock_guard lock(mutex);
    return heard;
  }
  void OnInitializationComplete() override { Note("inited"); }
  void OnInitializationFailed(int, const std::string& m) override { Note("init failed: " + m); }
  void OnAdLoaded(const std::string& u) override { Note("loaded " + u); }
  void OnAdFailedToLoad(const std::string& u, int, const std::string& m) override {
    Note("no " + u + ": " + m);
  }
  void OnShowFailure(const std::string& u, int, const std::string& m) override {
    Note("show failed " + u + ": " + m);
  }
  void OnShowStart(const std::string& u) override { Note("started " + u); }
  void OnShowClick(const std::string& u) override { Note("clicked " + u); }
  void OnShowComplete(const std::string& u, AdShowCompletion c) override {
    Note(std::string(c == AdShowCompletion::Completed ? "completed " : "skipped ") + u);
  }
};

struct SimulatedNetwork : ::testing::Test {
  testing::TestHost host;
  AdOverlay* overlay = nullptr;
  Listener listener;

  void SetUp() override {
    Scene& s = host.engine->CreateScene("S", 0);
    Node& n = s.root->AddChild("Overlay");
    n.rect.anchorMin = {0, 0};
    n.rect.anchorMax = {1, 1};
    overlay = &n.AddComponent<AdOverlay>();
    host.Frame();
  }
  // Joins the network to the fixture through two callbacks: one opens the ad on the overlay and
  // passes on the function that reports how it ended, the other posts work to the engine's main
  // thread. Both capture the fixture, so the network must not outlive it.
  std::unique_ptr<SimulatedAds> Network(SimulatedAdsSettings settings) {
    return std::make_unique<SimulatedAds>(
        settings,
        [this](const std::string& unit, int seconds, std::function<void(bool)> ended) {
          overlay->Open(unit, seconds, std::move(ended));
        },
        [this](std::function<void()> fn) { host.engine->mainThread().Post(std::move(fn)); });
  }
  // Frames until `n` answers were heard (bounded: a broken network fails the test, it does not hang).
  void Until(size_t n) {
    // Running frames lets posted work happen, and the sleep gives the network's thread time to
    // answer. `n` counts all answers heard since the list was last empty, not new ones. On giving
    // up it reports nothing itself; the expectations after it fail.
    for (int i = 0; i < 3000 && listener.Heard().size() < n; ++i) {
      host.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::string Countdown() { return host.At("Overlay/AdPanel/Countdown/Label").GetComponent<Text>()->text(); }
};

TEST_F(SimulatedNetwork, AWatchedAdCountsDownThenClosesCompleted) {
  // The third value makes loads succeed and the last is the countdown in seconds.
  auto ads = Network({0, 0.01, 1, false, 3});
  ads->Initialize("game", false, &listener);
  Until(1);
  EXPECT_TRUE(ads->IsInitialized());
  ads->Load("rewardedVideo", &listener);
  Until(2);
  ads->Show("rewardedVideo", &listener);
  Until(3);
  ASSERT_TRUE(overlay->Showing());
  EXPECT_EQ(Countdown(), "Ad · 3");
  EXPECT_FALSE(host.At("Overlay/AdPanel/Close").activeSelf()) << "no closing before the countdown ends";
  host.Advance(1.2);
  // About 1.8 of the 3 seconds are left, and the label rounds up to 2.
  EXPECT_EQ(Countdown(), "Ad · 2");
  // That makes 3.2 seconds in all, past the countdown, so Close appears.
  host.Advance(2);
  ASSERT_TRUE(host.At("Overlay/AdPanel/Close").activeSelf());
  host.driver->TapText("Close");
  // The fourth answer comes from closing the ad, not from the countdown's end.
  Until(4);
  EXPECT_FALSE(overlay->Showing());
  EXPECT_EQ(listener.Heard(), (std::vector<std::string>{"inited", "loaded rewardedVideo",
                                                        "started rewardedVideo", "completed rewardedVideo"}));
}

TEST_F(SimulatedNetwork, SkippedEmptyAndFailingAds) {
  auto ads = Network({0, 0.01, 1, false, 5});
  // Shown without being initialised or loaded first; the ad still starts.
  ads->Show("video", &listener);
  Until(1);
  // The countdown is 5 seconds and has not run out, so leaving now counts as skipped.
  host.driver->TapText("Skip");
  Until(2);
  EXPECT_EQ(listener.Heard(), (std::vector<std::string>{"started video", "skipped video"}));

  // Until counts from the start of the list, so it is emptied before the next network's answers.
  listener.heard.clear();
  // Nothing fills here and shows fail. The three calls below do not wait for one another, yet
  // their answers must come in the order of the calls.
  auto empty = Network({0, 0.01, 0, true, 5});
  empty->Initialize("", false, &listener);
  empty->Load("video", &listener);
  empty->Show("video", &listener);
  Until(3);
  EXPECT_EQ(listener.Heard(), (std::vector<std::string>{"init failed: no game id", "no video: no ad to show",
                                                        "show failed video: the ad could not be shown"}));
  EXPECT_FALSE(overlay->Showing());
}

}  // namespace
}  // namespace strilka
