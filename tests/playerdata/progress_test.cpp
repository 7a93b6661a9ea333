// The crossword in play, the migration of old progress records, and the cloud merge.

#include "playerdata/progress.h"

#include <gtest/gtest.h>

#include "model/res_helper.h"
#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/services/preferences.h"
#include "playerdata/cloud_sync.h"
#include "support/test_support.h"
#include "support/words.h"

namespace strilka {
namespace {

using P = UserData::Progress;

using testing::W;

// Base of the tests below: each one gets its own data folder and preference store. The state
// behind Progress, UserData and CloudSave is static, so it is reset on both sides of a test
// instead of going away with the fixture.
struct Fresh : ::testing::Test {
  testing::DataFolder data;
  std::unique_ptr<Preferences> prefs;
  LogSink old;
  void SetUp() override {
    ProcessState::ResetAll();
    prefs = std::make_unique<Preferences>(data / "preferences.json");
    Preferences::SetInstance(prefs.get());
    // Log lines are dropped, since some of the tests feed in broken records and documents on
    // purpose.
    old = Log::SetSink([](LogLevel, std::string_view) {});
    // Loaded last: the reset, the data folder and the preference store have to be in place first.
    UserData::LoadData();
  }
  void TearDown() override {
    Log::SetSink(old);
    // The global pointer is cleared while prefs still owns the store; the member is destroyed only
    // after TearDown.
    Preferences::SetInstance(nullptr);
    ProcessState::ResetAll();
  }
};

TEST_F(Fresh, SelectingScoringAndSolving) {
  // The words cross at (2, 0): the first runs right over (1, 0) to (3, 0), the second down over
  // (2, 0) to (2, 2), and both have the letter і in the shared cell.
  Crossword c("UA_Easy_3", {9, 12}, {W({1, 0}, {1, 0}, u"кіт"), W({2, 0}, {0, 1}, u"іва")});
  const CrossId id(Language::UA, Stage::Easy, 3);
  Progress::SelectCrossword(id, c);
  DataCrosswordScore score;
  ASSERT_TRUE(P::TryGetScore(id, score));
  EXPECT_EQ(score.Text(), "0/2");  // stored at once
  DataCrosswordProgress none;
  EXPECT_FALSE(P::TryGetCrosswordProgress(id, none));  // but no progress record yet
  // A cell without a solved letter reads as a space.
  EXPECT_EQ(Progress::GetLetterWithPos({1, 0}).Value, u' ');

  Progress::MarkSolved({c.words[0].letters[0]});
  Progress::MarkSolved({c.words[0].letters[0]});  // already there: nothing new, still stored
  EXPECT_EQ(Progress::CrosswordProgress.Letters->size(), 1u);
  // One letter of three is known, so the word does not count as solved and adds nothing to the
  // score.
  EXPECT_FALSE(Progress::CheckSolved(c.words[0].letters));
  Progress::MarkSolved(c.words[0].letters);
  EXPECT_TRUE(Progress::CheckSolved(c.words[0].letters));
  EXPECT_EQ(Progress::CrosswordScore.Text(), "1/2");
  EXPECT_EQ(Progress::GetLetterWithPos({2, 0}).Value, u'і');
  Progress::MarkSolved(c.words[1].letters);  // the last word: the crossword is solved
  EXPECT_TRUE(Progress::CrosswordSolved);
  // With the last word the crossword moves to the solved list and its letter record is dropped,
  // which is why the next lookup fails.
  EXPECT_TRUE(P::HasSolved(id));
  EXPECT_FALSE(P::TryGetCrosswordProgress(id, none));
  EXPECT_EQ(Progress::GetLetterWithPos({2, 2}).Value, u'а');  // answered from the crossword itself

  // A stored score with another word count is corrected; its score stays.
  P::SetScore(DataCrosswordScore(CrossId(Language::EN, Stage::Easy, 0).Hash(), 9, 4));
  Progress::SelectCrossword(CrossId(Language::EN, Stage::Easy, 0), c);
  EXPECT_EQ(Progress::CrosswordScore.Text(), "4/2");
}

// Validation gets only the id, so the new crossword is saved first under the name that belongs to
// that id. Of the typed letters, к at (1, 0) still matches and stays; і at (2, 0) now meets о and
// is removed. That leaves no word complete, so the score falls from 1 to 0 of 2.
TEST_F(Fresh, ValidationAfterANewFile) {
  // Letters typed against an old file; the new file has another letter at one of the cells.
  const CrossId id(Language::UA, Stage::Easy, 4);
  DataCrosswordProgress stored(id.Hash());
  stored.Letters->emplace_back(1, 0, u'к');
  stored.Letters->emplace_back(2, 0, u'і');
  P::SetCrosswordProgress(stored);
  P::SetScore(DataCrosswordScore(id.Hash(), 2, 1));
  Crossword fresh("UA_Easy_4", {9, 12}, {W({1, 0}, {1, 0}, u"кот"), W({5, 5}, {0, 1}, u"ні")});
  ResHelper::SaveCrossword("UA_Easy_4", fresh, {});
  Progress::ValidateCrosswordProgress(id);
  DataCrosswordProgress after;
  ASSERT_TRUE(P::TryGetCrosswordProgress(id, after));
  ASSERT_EQ(after.Letters->size(), 1u);
  EXPECT_EQ(after.Letters->at(0).Value, u'к');
  EXPECT_EQ(Progress::CrosswordScore.Text(), "0/2");
}

TEST_F(Fresh, LanguageAndOldProgressRecords) {
  int events = 0;
  Progress::OnSelectLanguege.Add([&] { ++events; });
  Progress::SelectLanguage(Language::RU);
  EXPECT_EQ(prefs->GetInt("LanguageKey"), 3);
  EXPECT_EQ(events, 1);

  // The old records carry no crossword id: the place in the list gives it. Entry 0 is finished (5
  // of 5), entry 1 has a maximum of -1 and was never opened, entry 2 is under way (2 of 9) with
  // one solved letter, code 1082, a small к.
  prefs->SetString("ProgressKeyUA", R"({"Stages":[
      {"Stage":0,"CurrentLevel":0,"Crosswords":[
        {"ProgressValue":5,"ProgressMaxValue":5,"Letters":[]},
        {"ProgressValue":0,"ProgressMaxValue":-1,"Letters":[]},
        {"ProgressValue":2,"ProgressMaxValue":9,"Letters":[{"Position":{"x":3,"y":4},"Letter":1082,"Solved":true}]}]},
      {"Stage":1,"Crosswords":[]},{"Stage":2,"Crosswords":[]},{"Stage":3,"Crosswords":[]}],
      "CurrentCrosswordId":{"Language":1,"Stage":0,"Id":0}})");
  // Text that does not parse is not thrown away: the old key goes, and a copy stays under the same
  // name with ".damaged" added.
  prefs->SetString("ProgressKeyEN", "{broken");
  Progress::CheckOldProgress();
  EXPECT_TRUE(P::HasSolved(CrossId(Language::UA, Stage::Easy, 0)));
  DataCrosswordScore s;
  ASSERT_TRUE(P::TryGetScore(CrossId(Language::UA, Stage::Easy, 0), s));
  EXPECT_EQ(s.Text(), "5/5");
  EXPECT_FALSE(P::TryGetScore(CrossId(Language::UA, Stage::Easy, 1), s));  // never opened: nothing
  ASSERT_TRUE(P::TryGetScore(CrossId(Language::UA, Stage::Easy, 2), s));
  EXPECT_EQ(s.Text(), "2/9");
  DataCrosswordProgress p;
  ASSERT_TRUE(P::TryGetCrosswordProgress(CrossId(Language::UA, Stage::Easy, 2), p));
  EXPECT_EQ(p.Letters->at(0), DataCrosswordLetter(3, 4, u'К'));  // upper-cased
  EXPECT_FALSE(prefs->HasKey("ProgressKeyUA"));
  EXPECT_FALSE(prefs->HasKey("ProgressKeyEN"));
  EXPECT_TRUE(prefs->HasKey("ProgressKeyEN.damaged"));
}

// Two devices, each with its own document in one sync folder.
struct Cloud : Fresh {
  testing::TempDir sync;
  // Every store made here works on the same folder, so what one device saves another sees at its
  // next LoadNow. The variables are defined before the store is handed out.
  std::unique_ptr<FolderCloudSave> Device(const std::string& id) {
    auto d = std::make_unique<FolderCloudSave>(sync.path().string(), id);
    DefineCloudVariables(*d);
    return d;
  }
};

// A stage's cloud variable is a count, and a count of n stands for crosswords 0 to n-1. The larger
// side wins per stage: Easy takes 5 from the cloud, Normal keeps the local 8 over 3, Hard sends up
// its 1.
TEST_F(Cloud, TheStageMergeIsAPrefixOnBothSides) {
  auto other = Device("b");
  other->Set("UA_Easy", 5);
  other->Set("UA_Normal", 3);
  other->Save();
  auto mine = Device("a");
  CloudSave::SetService(mine.get());
  for (int n = 0; n < 8; ++n)
    P::MarkSolved(CrossId(Language::UA, Stage::Normal, n));
  P::MarkSolved(CrossId(Language::UA, Stage::Hard, 0));
  // Crossword 2 is under way here at 3 of 9, but lies within the other device's first five. The
  // merge must finish it: score 9/9, and the typed letters gone.
  P::SetScore(DataCrosswordScore(CrossId(Language::UA, Stage::Easy, 2).Hash(), 9, 3));
  DataCrosswordProgress typed(CrossId(Language::UA, Stage::Easy, 2).Hash());
  typed.Letters->emplace_back(1, 1, u'А');
  P::SetCrosswordProgress(typed);
  // The other device's document has to be loaded before SyncProgress, which merges with the values
  // the service holds.
  ASSERT_TRUE(mine->LoadNow());
  CloudSave::SyncProgress();
  for (int n = 0; n < 5; ++n)
    EXPECT_TRUE(P::HasSolved(CrossId(Language::UA, Stage::Easy, n))) << n;
  EXPECT_FALSE(P::HasSolved(CrossId(Language::UA, Stage::Easy, 5)));
  DataCrosswordScore s;
  ASSERT_TRUE(P::TryGetScore(CrossId(Language::UA, Stage::Easy, 2), s));
  EXPECT_EQ(s.Text(), "9/9");
  DataCrosswordProgress p;
  EXPECT_FALSE(P::TryGetCrosswordProgress(CrossId(Language::UA, Stage::Easy, 2), p));
  EXPECT_EQ(mine->Get("UA_Normal"), 8);
  EXPECT_EQ(mine->Get("UA_Hard"), 1);
  // The other device sees the merged counts after its next load.
  ASSERT_TRUE(other->LoadNow());
  EXPECT_EQ(other->Get("UA_Normal"), 8);
  // A solve after the merge reaches the cloud variable without another sync. Number 4 alone lifts
  // the count to at least 5, as a count covers all lower numbers.
  P::MarkSolved(CrossId(Language::EN, Stage::Extra, 4));
  EXPECT_GE(mine->Get("EN_Extra"), 5);
}

// Lamps are kept as changes per device on top of a starting 10, so offline play on both sides adds
// up: 10 + 5 - 3 + 4 = 16 on each, once both have saved and loaded.
TEST_F(Cloud, LampsKeepEveryDevicesChanges) {
  auto a = Device("a");
  auto b = Device("b");
  a->Add("Lamps", 5);  // played offline on a: +5
  a->Save();
  b->Add("Lamps", -3);  // and on b: −3
  b->Add("Lamps", 4);
  b->Save();
  ASSERT_TRUE(a->LoadNow());
  ASSERT_TRUE(b->LoadNow());
  EXPECT_EQ(a->Get("Lamps"), 10 + 5 - 3 + 4);
  EXPECT_EQ(b->Get("Lamps"), a->Get("Lamps"));
  b->Add("Lamps", -100);  // never below zero
  EXPECT_EQ(b->Get("Lamps"), 0);
  // Latest write wins, ties to the larger device id.
  int64_t t = 1000;
  a->clock = [&] { return t; };
  b->clock = [&] { return t; };
  // Both writes carry time 1000, so the tie goes to "b" and its 5. The write at 2000 is later and
  // wins at once, before any save.
  a->Set("Reward_Day", 3);
  b->Set("Reward_Day", 5);
  a->Save();
  b->Save();
  ASSERT_TRUE(a->LoadNow());
  EXPECT_EQ(a->Get("Reward_Day"), 5);
  t = 2000;
  a->Set("Reward_Day", 1);
  EXPECT_EQ(a->Get("Reward_Day"), 1);
}

TEST_F(Cloud, LampsAfterAMigrationAndTheTimers) {
  auto mine = Device("a");
  CloudSave::SetService(mine.get());
  UserData::Currency::SyncCurrency(37);
  ASSERT_TRUE(mine->LoadNow());
  CloudSave::SyncProgress();  // no migration at this start: the cloud's 10 wins
  EXPECT_EQ(UserData::Currency::Value(), 10);

  // A migrated start (version-1 file) keeps the local balance and gives it to the cloud.
  auto fields = UserData::Values();
  // Stands in for a new start of the program: the state in memory is gone and LoadData has to read
  // the files again.
  ProcessState::ResetAll();
  std::vector<UserData::Field_1> v1 = {
      {UserData::Keys::Currency, UserData::DataType::int_, nrbf::Primitive::Int32(37)}};
  auto bytes = UserData::Encode(v1);
  testing::WriteFile(data.Content("UserData_1.bytes"), std::string(bytes.begin(), bytes.end()));
  // With the version-2 file gone, the load falls back to the version-1 file, and LastVersion then
  // reports 1, which marks the start as migrated.
  std::filesystem::remove(data.Content("UserData_2.bytes"));
  std::filesystem::remove_all(sync.path());
  std::filesystem::create_directories(sync.path());  // an empty cloud: nothing synced yet
  auto fresh = Device("c");
  CloudSave::SetService(fresh.get());
  UserData::LoadData();
  ASSERT_EQ(UserData::LastVersion(), 1);
  ASSERT_TRUE(fresh->LoadNow());
  constexpr int64_t kDay = 24 * 3600 * BinaryDateTime::kTicksPerSecond;
  // A day ahead, so the local timer is later than the one in the still empty cloud and must win.
  UserData::Time::NextBonusTime = BinaryDateTime::ToBinary(BinaryDateTime::NowLocalTicks() + kDay);
  fresh->Set("Reward_Day", 4);
  CloudSave::SyncProgress();
  EXPECT_EQ(UserData::Currency::Value(), 37);
  EXPECT_EQ(fresh->Get("Lamps"), 37);
  EXPECT_EQ(fresh->Get("Reward_Date"), UserData::Time::NextBonusTime);  // the later local timer went up
  EXPECT_EQ(UserData::Time::BonusDay, 4);                               // and the day came down
}

TEST_F(Cloud, DocumentsFromElsewhereCannotBreakTheMerge) {
  // Three kinds of damage: valid JSON with wrong types in its fields, JSON cut off in the middle,
  // and a list where an object belongs. None of it may count, so each variable keeps its starting
  // value: 10 lamps and zeros.
  testing::WriteFile(sync / "x.json",
                     R"({"device":7,"variables":{"Lamps":{"adds":"many","subs":-5},"UA_Easy":[1],
      "Reward_Day":{"value":2.5,"writtenAt":"now"}}})");
  testing::WriteFile(sync / "y.json", "{half a document");
  testing::WriteFile(sync / "z.json", R"([1, 2, 3])");
  auto mine = Device("a");
  EXPECT_FALSE(mine->LoadNow());  // reported, and still merged from what could be read
  EXPECT_EQ(mine->Get("Lamps"), 10);
  EXPECT_EQ(mine->Get("UA_Easy"), 0);
  EXPECT_EQ(mine->Get("Reward_Day"), 0);
}

TEST_F(Cloud, InitialisationAndLoadCompleteEvenWithoutAFolder) {
  // No folder can be created under /proc, so this store can neither read nor write its documents.
  auto broken = std::make_unique<FolderCloudSave>("/proc/definitely/not/here", "a");
  CloudSave::SetService(broken.get());
  CloudSave::Initialize();
  // Completion is polled, as it may come after Initialize returns. The loop ends as soon as both
  // flags are set and gives up after 500 waits of 2 ms, about a second, so a hang shows as a
  // failed check.
  for (int i = 0; i < 500 && !(CloudSave::Initialized && CloudSave::Loaded); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(CloudSave::Initialized);
  EXPECT_TRUE(CloudSave::Loaded);
}

}  // namespace
}  // namespace strilka
