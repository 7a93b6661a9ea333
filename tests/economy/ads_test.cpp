// Ads: the network's three objects and their state machines, the interstitial rule, rewards through
// the invoker.

#include <gtest/gtest.h>

#include <thread>

#include "economy/ads_manager.h"
#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/fake/scripted_ads.h"
#include "playerdata/user_data.h"
#include "runtime/invoker.h"
#include "support/test_host.h"

namespace strilka {
namespace {

using State = AdsManager::State;

// Runs AdsManager against a scripted network and a hand-moved clock. The tests play the network by
// calling its listeners, then read the outcome from three places: the object's state, the actions
// in ran and the lines in log.
struct Ads : ::testing::Test {
  testing::TestHost host;
  Invoker* invoker = nullptr;
  ScriptedAds network;
  // The manager's clock, in seconds. Tests change it directly, so waits of minutes take no time.
  double now = 1000;
  std::vector<std::string> ran, log;
  LogSink previousSink;

  void SetUp() override {
    // The manager's state is static and outlives a test, so it is reset here and again in
    // TearDown; no test then depends on which one ran before.
    ProcessState::ResetAll();
    Scene& s = host.engine->CreateScene("S", 0);
    invoker = &s.root->AddChild("Invoker").AddComponent<Invoker>();
    host.Frame();
    // Each action only records its own name. The captured id points at a string literal, so it
    // stays valid after the loop.
    for (const char* id : {"Store.Video.Reward", "Win.Video.Reward", "Win.Video.Close"})
      invoker->Register([this, id] { ran.emplace_back(id); }, id);
    AdsManager::SetService(&network);
    AdsManager::SetClock([this] { return now; });
    // Logging is switched on because the tests also compare ordinary lines, not just errors.
    Log::SetEnabled(true);
    previousSink = Log::SetSink([this](LogLevel level, std::string_view m) {
      // Errors get the prefix "E ", so one list keeps both kinds in order and still tells them
      // apart.
      log.push_back((level == LogLevel::Error ? "E " : "") + std::string(m));
    });
  }
  void TearDown() override {
    // The sink captured this, so it is taken out before the fixture goes away.
    Log::SetSink(previousSink);
    Log::SetEnabled(false);
    host.engine->Destroy(invoker->node());
    host.Frame();
    ProcessState::ResetAll();
  }
  // Started, initialised by the network (on another thread, as a real one does) and published.
  void Ready() {
    AdsManager::Initialize();
    network.initialized = true;
    // The thread is joined before the frame, so the callback has fully returned and the frame can
    // publish the objects it posted.
    std::thread([this] { network.init->OnInitializationComplete(); }).join();
    host.Frame();
  }
  // Answers the load last asked of the unit, so a load must have been requested before; here the
  // answer comes on the test's own thread.
  void Loaded(const std::string& unit) { network.LoadOf(unit)->OnAdLoaded(unit); }
};

TEST_F(Ads, StartUpPublishesTheThreeObjectsAndLoadsTwoOfThem) {
  EXPECT_EQ(AdsManager::AdR_Store(), nullptr);
  EXPECT_FALSE(AdsManager::CanShowInterstitialAd());
  AdsManager::Initialize();
  // Initialize only asks the network to start; no load may be requested before the network has
  // answered.
  EXPECT_EQ(network.Asked(), std::vector<std::string>{"init "});
  EXPECT_EQ(AdsManager::AdR_Store(), nullptr) << "not before the network is ready";
  network.initialized = true;
  std::thread([this] { network.init->OnInitializationComplete(); }).join();
  EXPECT_EQ(AdsManager::AdR_Store(), nullptr) << "published on the main thread, at the next frame";
  host.Frame();
  ASSERT_NE(AdsManager::AdR_Store(), nullptr);
  ASSERT_NE(AdsManager::AdR_Win(), nullptr);
  ASSERT_NE(AdsManager::AdI_Play(), nullptr);
  // The win video is published but not loaded at start, which is why tests that need it call
  // Refresh first.
  EXPECT_EQ(network.Asked(), (std::vector<std::string>{"init ", "load rewardedVideo", "load video"}));
  EXPECT_EQ(AdsManager::AdR_Store()->state(), State::Loading);
  EXPECT_EQ(AdsManager::AdR_Win()->state(), State::NotLoaded);
  EXPECT_EQ(log, (std::vector<std::string>{"ADS INITED", "Loading Ad: rewardedVideo", "Loading Ad: video"}));
}

TEST_F(Ads, ASecondStartUpKeepsTheObjectsTheNetworkStillAnswers) {
  Ready();
  AdsManager::IAdRewarded* store = AdsManager::AdR_Store();
  // Taken before the second start, so it is the listener the network was given for the first load.
  AdLoadListener* pending = network.LoadOf("rewardedVideo");
  Ready();  // the developer reset starts everything again while the load is under way
  EXPECT_EQ(AdsManager::AdR_Store(), store);
  // Had the second start replaced the objects, this late answer would go to a discarded one and
  // the published video would stay in Loading.
  pending->OnAdLoaded("rewardedVideo");
  EXPECT_TRUE(AdsManager::AdR_Store()->IsLoaded()) << "the answer reaches the object that is published";
}

TEST_F(Ads, AFailedInitialisationIsLoggedAndARefreshStartsItAgain) {
  AdsManager::Initialize();
  network.init->OnInitializationFailed(7, "no network");
  host.Frame();
  EXPECT_EQ(AdsManager::AdR_Store(), nullptr);
  // With no objects published, Refresh does not reload videos but starts the initialisation again,
  // hence the second "init " below.
  AdsManager::Refresh();
  EXPECT_EQ(log, (std::vector<std::string>{"E ADS INIT FAIL: 7\nno network", "ADS TRY NEW INIT"}));
  EXPECT_EQ(network.Asked(), (std::vector<std::string>{"init ", "init "}));
}

TEST_F(Ads, EveryStateOfARewardedVideoAndTheWaitAfterAFailedLoad) {
  Ready();
  AdsManager::IAdRewarded& store = *AdsManager::AdR_Store();
  // Loading → failed: nothing more until 30 s after the load started.
  network.LoadOf("rewardedVideo")->OnAdFailedToLoad("rewardedVideo", 3, "no fill");
  EXPECT_EQ(store.state(), State::FailedToLoad);
  // The load began at 1000, so the two steps try at 1010 and at 1031, either side of the 30-second
  // limit. TryShow returns false both times, but the second call also starts the reload.
  now += 10;
  EXPECT_FALSE(store.TryShow());
  EXPECT_EQ(store.state(), State::FailedToLoad) << "10 s after: no reload";
  now += 21;
  EXPECT_FALSE(store.TryShow());
  EXPECT_EQ(store.state(), State::Loading) << "31 s after: reloads";
  // Another unit's news changes nothing.
  network.LoadOf("rewardedVideo")->OnAdLoaded("video");
  EXPECT_EQ(store.state(), State::Loading);
  Loaded("rewardedVideo");
  EXPECT_TRUE(store.IsLoaded());
  // Shown: Showing, then NotLoaded when the show starts.
  EXPECT_TRUE(store.TryShow());
  EXPECT_EQ(store.state(), State::Showing);
  // The time is taken when TryShow succeeds, before the network reports that the show began.
  EXPECT_DOUBLE_EQ(store.LastShowedTime(), now);
  network.ShowOf("rewardedVideo")->OnShowStart("rewardedVideo");
  EXPECT_EQ(store.state(), State::NotLoaded);
  // A show that fails: FailedToLoad, logged.
  Loaded("rewardedVideo");
  ASSERT_TRUE(store.TryShow());
  network.ShowOf("rewardedVideo")->OnShowFailure("rewardedVideo", 9, "broken");
  EXPECT_EQ(store.state(), State::FailedToLoad);
  // Searched for anywhere in the log, because lines about loads and refusals lie in between.
  EXPECT_NE(std::find(log.begin(), log.end(), "E Show Ad Error: rewardedVideo - 9\nbroken"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "E Load Ad Error: rewardedVideo - 3\nno fill"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Try Show Ad Fail: rewardedVideo - FailedToLoad"), log.end());
  // Runs anything the failed show might have posted, so the empty list is a real result and not
  // just an early look.
  host.Frame();
  EXPECT_TRUE(ran.empty()) << "a failed show pays nothing";
}

TEST_F(Ads, AWatchedVideoPaysOnceOnTheMainThreadAndASkippedOneOnlyCloses) {
  Ready();
  AdsManager::IAdRewarded& win = *AdsManager::AdR_Win();
  // Nothing loads this video at start-up, so the refresh has to request it before Loaded can
  // answer.
  win.Refresh();
  Loaded("WinReward");
  ASSERT_TRUE(win.TryShow());
  AdShowListener* show = network.ShowOf("WinReward");
  // Start and both completions arrive on a foreign thread. The join makes it certain they are
  // done, so an empty ran afterwards means the reward is waiting for the main thread.
  std::thread([show] {
    show->OnShowStart("WinReward");
    show->OnShowComplete("WinReward", AdShowCompletion::Completed);
    show->OnShowComplete("WinReward", AdShowCompletion::Completed);  // a network that says it twice
  }).join();
  EXPECT_TRUE(ran.empty()) << "not on the network's thread";
  host.Frame();
  // One entry for two completions: the repeated report must not pay again.
  EXPECT_EQ(ran, std::vector<std::string>{"Win.Video.Reward"});
  // The refresh that follows reloads the video.
  EXPECT_EQ(win.state(), State::Loading);

  ran.clear();
  Loaded("WinReward");
  ASSERT_TRUE(win.TryShow());
  network.ShowOf("WinReward")->OnShowComplete("WinReward", AdShowCompletion::Skipped);
  host.Frame();
  EXPECT_EQ(ran, std::vector<std::string>{"Win.Video.Close"});

  // The store's video has no close action: skipping it runs nothing at all.
  ran.clear();
  Loaded("rewardedVideo");
  ASSERT_TRUE(AdsManager::AdR_Store()->TryShow());
  network.ShowOf("rewardedVideo")->OnShowComplete("rewardedVideo", AdShowCompletion::Skipped);
  host.Frame();
  EXPECT_TRUE(ran.empty());
}

TEST_F(Ads, TheInterstitialRuleChecksEachOfItsTestsInTurn) {
  Ready();
  // As the cases below show, 180 is the spacing in seconds between interstitials, 90 the gap after
  // a rewarded video and 1 the number of solved crosswords required.
  AdsManager::SetRemoteValues("any", 180, 90, 1);
  auto* play = AdsManager::AdI_Play();
  Loaded("video");
  Loaded("rewardedVideo");
  // Its show time of 1000 is what the cases measure from: at 1100 the gap is 100 seconds and
  // passes, at 1060 it is 60 and does not.
  ASSERT_TRUE(AdsManager::AdR_Store()->TryShow());  // a rewarded video at 1000
  // Local ticks in the binary form in which NoAdsTime is stored, an hour ahead of the real clock.
  const int64_t inAnHour =
      BinaryDateTime::ToBinary(BinaryDateTime::NowLocalTicks() + 3600 * BinaryDateTime::kTicksPerSecond);
  struct Case {
    const char* what;
    bool ready;
    int64_t noAdsTime;
    int solved;
    double at;
    bool allowed;
  };
  // Each case breaks one test alone; the interstitial has not been shown yet.
  const Case cases[] = {
      {"everything allows it", true, 0, 1, 1100, true},
      {"the network is not ready", false, 0, 1, 1100, false},
      {"a no-ads period runs", true, inAnHour, 1, 1100, false},
      {"too few crosswords solved", true, 0, 0, 1100, false},
      {"the video was 60 s ago", true, 0, 1, 1060, false},
  };
  for (const Case& c : cases) {
    // All inputs are set anew for each case, so nothing carries over from the one before.
    network.initialized = c.ready;
    UserData::Time::NoAdsTime = c.noAdsTime;
    // The rule goes by how many hashes there are, so a single entry counts as one solved
    // crossword.
    UserData::Progress::SolvedHashes = c.solved ? std::vector<int32_t>{1} : std::vector<int32_t>{};
    now = c.at;
    EXPECT_EQ(AdsManager::CanShowInterstitialAd(), c.allowed) << c.what;
  }
  // The fifth: the interstitial's own spacing. Shown at 1200; blocked 100 s later, allowed 181 s later.
  network.initialized = true;
  UserData::Time::NoAdsTime = 0;
  UserData::Progress::SolvedHashes = {1};
  // 200 seconds after the rewarded video, so from here on only the interstitial's own spacing can
  // refuse.
  now = 1200;
  ASSERT_TRUE(play->TryShow());
  EXPECT_EQ(play->state(), State::Showing);
  network.ShowOf("video")->OnShowStart("video");
  EXPECT_EQ(play->state(), State::NotLoaded);
  host.Frame();  // the refresh the show started reloads it
  EXPECT_EQ(play->state(), State::Loading);
  Loaded("video");
  now = 1300;
  EXPECT_FALSE(AdsManager::CanShowInterstitialAd()) << "100 s after the last interstitial";
  EXPECT_FALSE(play->TryShow());
  // The logged state is Loaded: the ad was there and the spacing rule alone refused it.
  EXPECT_EQ(log.back(), "Try Show Ad Fail: video - Loaded");
  // 1381 - 1200 = 181 seconds, just over the 180 set above.
  now = 1381;
  EXPECT_TRUE(play->TryShow());
}

}  // namespace
}  // namespace strilka
