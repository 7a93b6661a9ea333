// The store's video and no-ads indicator, and the daily bonus cycle.

#include <gtest/gtest.h>

#include "economy/ads_manager.h"
#include "model/text_helper.h"
#include "platform/base/process_state.h"
#include "platform/fake/scripted_ads.h"
#include "platform/services/cloud_save.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "playerdata/cloud_sync.h"
#include "playerdata/user_data.h"
#include "runtime/containers.h"
#include "runtime/invoker.h"
#include "screens/bonus.h"
#include "screens/store.h"
#include "support/cut_writes.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

// Durations in these tests are tick counts, the unit of the date values they are added to.
constexpr int64_t kSecond = BinaryDateTime::kTicksPerSecond;
constexpr int64_t kHour = 3600 * kSecond;
// A fixed "now" (2026-12-23 12:00 UTC), moved by the tests instead of waiting.
constexpr int64_t kNow = BinaryDateTime::kUnixEpochTicks + 1'798'027'200LL * kSecond;

// Gives each test an empty data folder, freshly loaded user data and a clock that stands still
// until At moves it. The folder is declared before the engine, so it outlives it.
struct Economy : ::testing::Test {
  testing::DataFolder data;
  testing::TestHost host;
  Invoker* invoker = nullptr;
  void SetUp() override {
    ProcessState::ResetAll();
    Source::SetAssets(STRILKA_ASSETS_DIR);
    // The clock is fixed before LoadData, so anything the load derives from the current time
    // already uses the test's moment.
    BinaryDateTime::SetNowForTests(kNow);
    UserData::LoadData();
    Scene& s = host.engine->CreateScene("S", 0);
    invoker = &s.root->AddChild("Invoker").AddComponent<Invoker>();
    host.Frame();
  }
  void TearDown() override {
    host.engine->Destroy(invoker->node());
    host.Frame();
    // An empty value gives the real clock back; otherwise later tests would go on living at the
    // fixed time.
    BinaryDateTime::SetNowForTests(std::nullopt);
    ProcessState::ResetAll();
  }
  // Takes UTC, while the saved times are built from LocalNow. Moving the one by some ticks moves
  // the other equally, so differences such as "24 hours later" hold in any fixed time zone.
  void At(int64_t utcTicks) { BinaryDateTime::SetNowForTests(utcTicks); }
  int64_t LocalNow() const { return BinaryDateTime::NowLocalTicks(); }
};

TEST_F(Economy, TheNoAdsIndicatorCountsDaysAndHoursAndGoesWhenThePeriodEnds) {
  const std::string d = TextHelper::Localize("TIME.D"), h = TextHelper::Localize("TIME.H");
  // Units are cut off, not rounded: 2 days and 30 minutes show 0 hours, and 25 hours 59 minutes
  // show 1 day 1 hour. Below one hour the text changes to "< 1".
  EXPECT_EQ(StoreScreen::NoAdsText(2 * 24 * kHour + 30 * 60 * kSecond), "2 " + d + " 0 " + h);
  EXPECT_EQ(StoreScreen::NoAdsText(45 * 60 * kSecond), "< 1 " + h);
  EXPECT_EQ(StoreScreen::NoAdsText(25 * kHour + 59 * 60 * kSecond), "1 " + d + " 1 " + h);

  host.LoadText(R"({"nodes":[{"name":"Store","components":[{"type":"StoreScreen","goNoAds":"NoAds",
      "textNoAdsTime":"NoAds/Time"}],"children":[{"name":"NoAds","children":[{"name":"Time",
      "components":[{"type":"Text"}]}]}]}]})");
  auto& store = host.Get<StoreScreen>("Store");
  UserData::Time::NoAdsTime = BinaryDateTime::ToBinary(LocalNow() + 45 * 60 * kSecond);
  store.Initialize();
  store.OnShow();
  EXPECT_TRUE(host.At("Store/NoAds").activeSelf());
  EXPECT_EQ(host.Get<Text>("Store/NoAds/Time").text(), "< 1 " + h);
  // Now equals the end time exactly, and that already counts as over. The next frame hides the
  // indicator while the screen stays open.
  At(kNow + 45 * 60 * kSecond);  // the period's last moment has passed: gone without leaving the screen
  host.Frame();
  EXPECT_FALSE(host.At("Store/NoAds").activeSelf());
  store.OnHide();
}

TEST_F(Economy, TheStoresVideoPaysItsRewardOnceAndNothingWhenSkipped) {
  ScriptedAds network;
  AdsManager::SetService(&network);
  host.LoadText(R"({"nodes":[{"name":"Store","components":[{"type":"StoreScreen","itemVideo":"Video"}],
      "children":[{"name":"Video","components":[{"type":"StoreItem","reward":15,"button":""},
      {"type":"Image"},{"type":"Button"}]}]}]})");
  auto& store = host.Get<StoreScreen>("Store");
  store.Initialize();
  AdsManager::Initialize();
  network.initialized = true;
  network.init->OnInitializationComplete();
  host.Frame();
  network.LoadOf("rewardedVideo")->OnAdLoaded("rewardedVideo");
  // The starting balance is not assumed; the test checks only the difference of 15, the reward
  // given in the scene text.
  const int before = UserData::Currency::Value();
  store.WatchVideo();
  ASSERT_NE(network.ShowOf("rewardedVideo"), nullptr);
  network.ShowOf("rewardedVideo")->OnShowStart("rewardedVideo");
  network.ShowOf("rewardedVideo")->OnShowComplete("rewardedVideo", AdShowCompletion::Completed);
  host.Frame();
  host.Frame();
  EXPECT_EQ(UserData::Currency::Value(), before + 15);

  network.LoadOf("rewardedVideo")->OnAdLoaded("rewardedVideo");
  store.WatchVideo();
  // A skipped show runs no action for this video, so the balance must still be the one after the
  // first reward.
  network.ShowOf("rewardedVideo")->OnShowComplete("rewardedVideo", AdShowCompletion::Skipped);
  host.Frame();
  EXPECT_EQ(UserData::Currency::Value(), before + 15);
}

// Builds a popup with seven day items. The rewards run from 1 to 7, so the amount paid tells which
// day was collected: index d pays d + 1.
struct Bonus : Economy {
  BonusPopup* popup = nullptr;
  void SetUp() override {
    Economy::SetUp();
    std::string items;
    for (int d = 0; d < 7; ++d) {
      const std::string n = "Day" + std::to_string(d);
      // Every item but the first is preceded by a comma, which keeps the joined list valid JSON.
      items += std::string(d ? "," : "") + R"({"name":")" + n + R"(","components":[{"type":"Image"},
          {"type":"BonusItem","day":)" +
               std::to_string(d) + R"(,"panel":"","goReward":"Reward",
          "goRewardText":"RewardText","goDone":"Done","textDays":"Label"}],"children":[{"name":"Reward"},
          {"name":"RewardText"},{"name":"Done"},{"name":"Label","components":[{"type":"Text"}]}]})";
    }
    host.LoadText(R"({"nodes":[{"name":"Bonus","components":[{"type":"BonusPopup","buttonCollect":"Collect",
        "textCollect":"Collect/Label","bonusItems":["Day0","Day1","Day2","Day3","Day4","Day5","Day6"],
        "bonusRewards":[1,2,3,4,5,6,7]}],"children":[{"name":"Collect","components":[{"type":"Image"},
        {"type":"Button"}],"children":[{"name":"Label","components":[{"type":"Text"}]}]},)" +
                  items + "]}]}");
    popup = &host.Get<BonusPopup>("Bonus");
    popup->Init();
  }
  // One character per day in order, x for done: three finished days read "xxx....".
  std::string Done() {
    std::string out;
    for (BonusItem* item : popup->bonusItems)
      out += item->done ? 'x' : '.';
    return out;
  }
  std::string CollectText() { return host.Get<Text>("Bonus/Collect/Label").text(); }
};

TEST_F(Bonus, DayFourIsCollectibleAfterThreeDoneAndTheRewardsAfterItStayShown) {
  // BonusDay counts from zero, so 3 means that days one to three are done and the fourth is next.
  UserData::Time::BonusDay = 3;
  UserData::Time::NextBonusTime = BinaryDateTime::ToBinary(LocalNow() - kSecond);
  popup->Set(nullptr);
  EXPECT_TRUE(popup->collect);
  EXPECT_EQ(Done(), "xxx....");
  EXPECT_EQ(CollectText(), TextHelper::Localize("COLLECT"));
  for (int d = 0; d < 7; ++d) {
    const std::string n = "Bonus/Day" + std::to_string(d);
    EXPECT_EQ(host.At(n + "/Done").activeSelf(), d < 3) << d;
    EXPECT_EQ(host.At(n + "/Reward").activeSelf(), d >= 3) << d;
    EXPECT_EQ(host.At(n + "/RewardText").activeSelf(), d >= 3) << d;
  }
}

TEST_F(Bonus, DaySevenPaysItsRewardStartsTheCycleAgainAndOpensTheNextOneExactly24HoursLater) {
  UserData::Time::BonusDay = 6;
  // Missed days neither skip nor restart the cycle: index 6 is still due and pays 7.
  UserData::Time::NextBonusTime = BinaryDateTime::ToBinary(LocalNow() - 3 * 24 * kHour);  // three days missed
  popup->Set(nullptr);
  const int before = UserData::Currency::Value();
  popup->Collect();
  popup->Collect();  // a second tap pays nothing
  EXPECT_EQ(UserData::Currency::Value(), before + 7);
  // The day after index 6 wraps to 0, and the marks of the finished cycle are cleared with it.
  EXPECT_EQ(UserData::Time::BonusDay, 0);
  EXPECT_EQ(Done(), ".......");
  // Half a second in, 23:59:59.5 remain; the fraction is dropped, so the timer reads 23:59:59.
  At(kNow + kSecond / 2);  // the next frame
  host.Frame();
  EXPECT_EQ(CollectText(), "23:59:59");
  EXPECT_FALSE(host.Get<Button>("Bonus/Collect").interactable);

  // The bonus opens only when the time is strictly past, so the timer can read zero while
  // collecting is still refused.
  At(kNow + 24 * kHour);  // exactly 24 hours: not yet
  host.Frame();
  EXPECT_FALSE(popup->collect);
  EXPECT_EQ(CollectText(), "00:00:00");
  At(kNow + 24 * kHour + kSecond);  // just past it: collectible, without reopening
  host.Frame();
  EXPECT_TRUE(popup->collect);
  EXPECT_EQ(CollectText(), TextHelper::Localize("COLLECT"));
  popup->Collect();
  EXPECT_EQ(UserData::Currency::Value(), before + 7 + 1) << "day 1 of the new cycle";
}

TEST_F(Bonus, AClockSetBackNeverMakesTheWaitLongerThanADay) {
  UserData::Time::BonusDay = 2;
  UserData::Time::NextBonusTime = BinaryDateTime::ToBinary(LocalNow() - kSecond);
  popup->Set(nullptr);
  popup->Collect();
  // Collecting set the next bonus to kNow plus 24 hours. Seen from three days earlier that is 96
  // hours away, and the wait has to be cut to 24.
  At(kNow - 3 * 24 * kHour);  // the device's clock put back three days
  host.Frame();
  EXPECT_EQ(CollectText(), "24:00:00");
  // One day and one second after the set-back moment, still two days before kNow: the shortened
  // wait must really apply, not just be displayed.
  At(kNow - 2 * 24 * kHour + kSecond);  // a day and a moment on by that clock
  host.Frame();
  EXPECT_TRUE(popup->collect);
  EXPECT_EQ(UserData::Time::BonusDay, 3) << "nothing paid twice, nothing skipped";
}

// Collecting is stopped at each of its saves (a kill, a full disk) and the game started again: the lamps
// and the timer that forbids a second collection are both there or both not.
TEST_F(Bonus, ACollectionStoppedAtAnySaveIsPaidOnceOrNotAtAll) {
  testing::TempDir sync;
  std::unique_ptr<FolderCloudSave> cloud;
  // Plays a restart: the state in memory is dropped, then local data is loaded first and the cloud
  // copy second, and only then are the two synchronised.
  auto start = [&] {
    // Detached first, because assigning cloud below destroys the object the service still points
    // to.
    CloudSave::SetService(nullptr);
    UserData::Reset();
    CloudSave::Reset();
    cloud = std::make_unique<FolderCloudSave>(sync.path().string(), "a", true);
    CloudSave::SetService(cloud.get());
    UserData::LoadData();
    cloud->LoadNow();
    CloudSave::SyncProgress();
  };
  // Each pass cuts one save later than the one before. If collecting makes two saves, passes 1 and
  // 2 are interrupted and pass 3 runs through and ends the loop.
  for (int cut = 1;; ++cut) {
    SCOPED_TRACE("stopped at save " + std::to_string(cut));
    // Both the local save and the cloud folder are removed, since either one would bring the last
    // pass's progress back.
    std::filesystem::remove(data.Content("UserData_2.bytes"));
    std::filesystem::remove_all(sync.path());
    start();
    popup->Set(nullptr);
    ASSERT_TRUE(popup->collect);
    int writes = 0;
    {
      // Writes fail from the given one onwards, only inside this block, so the restart below can
      // save normally again. The count is read before the guard goes.
      testing::CutWritesFrom stop(cut);
      popup->Collect();
      writes = stop.Writes();
    }
    start();
    // The first day pays 1, so 11 means a new player's 10 plus the reward. Day and availability
    // must agree with it: a paid bonus that is still available could be collected twice.
    const bool paid = UserData::Currency::Value() == 11;
    EXPECT_EQ(UserData::Time::BonusDay, paid ? 1 : 0);
    EXPECT_EQ(UserData::Time::BonusAvailable(), !paid) << "lamps " << UserData::Currency::Value();
    // No save was cut in this pass, so the collection must have gone through.
    if (cut > writes) {
      EXPECT_TRUE(paid);
      break;
    }
  }
  // The service points into cloud, which is destroyed at the end of this test, before TearDown
  // runs.
  CloudSave::SetService(nullptr);
}

}  // namespace
}  // namespace strilka
