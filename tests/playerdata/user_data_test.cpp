// The user data store: generations and migrations, damaged files, the facets, the binary date-time,
// and files that survive a process killed in the middle of a save.

#include "playerdata/user_data.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "model/cross_id.h"
#include "model/loader.h"
#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "support/cut_writes.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::Quote;
using K = UserData::Keys;
using T = UserData::DataType;

// A data folder of its own and a store as a fresh process has it.
struct Store : ::testing::Test {
  testing::DataFolder data;
  LogSink old;
  std::vector<std::string> errors;
  void SetUp() override {
    ProcessState::ResetAll();
    // The sink captures this fixture and keeps errors only, so other levels do not disturb the
    // checks for an empty list. TearDown must put the old sink back before the fixture is
    // destroyed.
    old = Log::SetSink([this](LogLevel l, std::string_view m) {
      if (l == LogLevel::Error) errors.emplace_back(m);
    });
  }
  void TearDown() override {
    Log::SetSink(old);
    ProcessState::ResetAll();
    // A fixed time would otherwise carry over into the next test.
    BinaryDateTime::SetNowForTests(std::nullopt);
  }
  std::string File(const std::string& name) const { return data.Content(name + ".bytes"); }
  bool Has(const std::string& name) const { return std::filesystem::exists(File(name)); }
  // Writes straight to disk, past the store, so a test can set up a file without touching the
  // values in memory.
  void Write(const std::string& name, const std::vector<UserData::Field_1>& fields) {
    auto bytes = UserData::Encode(fields);
    testing::WriteFile(File(name), std::string(bytes.begin(), bytes.end()));
  }
  // Decodes what is on disk now, which shows whether a change was really saved or exists only in
  // memory.
  std::vector<UserData::Field_1> Read(const std::string& name) {
    std::string s = testing::ReadFile(File(name));
    return UserData::Decode(std::vector<uint8_t>(s.begin(), s.end()));
  }
};

// The currency record must stay first, because tests reach it as element 0. There are no timer
// records, so a store loaded from this sample has to fill those in with defaults.
std::vector<UserData::Field_1> Sample() {
  DataCrosswordProgress p(1000007);
  p.Letters->emplace_back(1, 0, u'К');
  return {{K::Currency, T::int_, nrbf::Primitive::Int32(42)},
          {K::BonusDay, T::int_, nrbf::Primitive::Int32(3)},
          {K::Solved, T::int_A, std::vector<int32_t>{1000005, 2010003}},
          {K::CrosswordScores, T::dataCrosswordScore_A, std::vector<DataCrosswordScore>{{1000005, 4, 4}}},
          {K::CrosswordProgresses, T::dataCrosswordProgress_A, std::vector<DataCrosswordProgress>{p}}};
}

TEST_F(Store, NoFilesMeansDefaultsAndNothingWritten) {
  // With the clock fixed, the midnight computed during loading and the one computed in the check
  // below cannot fall on different days.
  BinaryDateTime::SetNowForTests(BinaryDateTime::kUnixEpochTicks +
                                 int64_t{1'780'000'000} * BinaryDateTime::kTicksPerSecond);
  UserData::LoadData();
  EXPECT_EQ(UserData::Currency::Value(), 10);
  EXPECT_EQ(UserData::Time::BonusDay, 0);
  EXPECT_EQ(UserData::Time::NextBonusTimeDT(), BinaryDateTime::TodayMidnightLocalTicks());
  // The default bonus time is the midnight that began today, which has already passed, so a new
  // player can take the bonus at once.
  EXPECT_TRUE(UserData::Time::BonusAvailable());
  EXPECT_FALSE(UserData::Time::NoAdsActive());
  EXPECT_EQ(UserData::Progress::SolvedCount(), 0);
  EXPECT_EQ(UserData::LastVersion(), 2);
  // Loading defaults must not create a file.
  EXPECT_FALSE(Has("UserData_2"));
}

TEST_F(Store, RoundTripOfTheCurrentFile) {
  Write("UserData_2", Sample());
  UserData::LoadData();
  EXPECT_EQ(UserData::Currency::Value(), 42);
  EXPECT_EQ(UserData::Time::BonusDay, 3);
  EXPECT_TRUE(UserData::Progress::HasSolved(CrossId(2010003)));
  DataCrosswordProgress p;
  ASSERT_TRUE(UserData::Progress::TryGetCrosswordProgress(CrossId(1000007), p));
  EXPECT_EQ(p.Letters->at(0).Value, u'К');
  // Saving and decoding again checks the encoder on values that came through the store, not just
  // on the sample.
  UserData::SaveAllData();
  auto back = Read("UserData_2");
  EXPECT_EQ(std::get<nrbf::Primitive>(back[0].Value).AsInt64(), 42);
}

TEST_F(Store, VersionOneIsMigratedAndRemoved) {
  Write("UserData_1", Sample());
  UserData::LoadData();
  EXPECT_EQ(UserData::LastVersion(), 1);
  EXPECT_EQ(UserData::Currency::Value(), 42);
  EXPECT_TRUE(Has("UserData_2"));
  EXPECT_FALSE(Has("UserData_1"));
  // The next start reads the current file.
  ProcessState::ResetAll();
  UserData::LoadData();
  EXPECT_EQ(UserData::LastVersion(), 2);
  EXPECT_EQ(UserData::Currency::Value(), 42);
}

TEST_F(Store, TheCurrentFileWinsOverVersionOne) {
  Write("UserData_2", Sample());
  auto older = Sample();
  // The two files need different amounts, 42 and 7, to show which one was read.
  older[0].Value = nrbf::Primitive::Int32(7);
  Write("UserData_1", older);
  UserData::LoadData();
  EXPECT_EQ(UserData::Currency::Value(), 42);
  EXPECT_TRUE(Has("UserData_1"));  // untouched
}

TEST_F(Store, DamagedFilesAreMovedAsideNotLost) {
  struct Case {
    const char* file;
    // True means that the file is renamed and an error is logged. For version 0 neither happens.
    bool aside;
  };
  for (const Case& c : {Case{"UserData_2", true}, Case{"UserData_1", true}, Case{"UserData", false}}) {
    SCOPED_TRACE(c.file);
    ProcessState::ResetAll();
    // Each case needs an empty folder, since a ".damaged" copy from the case before would satisfy
    // or confuse the checks.
    std::filesystem::remove_all(data.Content());
    std::filesystem::create_directories(data.Content());
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end: 3 control bytes and 7 letters make 10.
    testing::WriteFile(File(c.file), std::string("\x00\x01\x02garbage", 10));
    errors.clear();
    UserData::LoadData();
    EXPECT_EQ(UserData::Currency::Value(), 10);
    // When nothing could be read, the version reported is the current one, just as in a store
    // without files.
    EXPECT_EQ(UserData::LastVersion(), 2);
    EXPECT_EQ(std::filesystem::exists(File(c.file) + ".damaged"), c.aside);
    EXPECT_EQ(Has(c.file), !c.aside);     // a version-0 file that cannot be read stays where it is
    EXPECT_EQ(errors.empty(), !c.aside);  // the current and version-1 damage is logged
  }
}

TEST_F(Store, DuplicateKeysAndWrongTypeCodes) {
  // Reading looks for key and type code together, while writing looks for the key alone. The first
  // record separates the two: the reader passes over it, but the writer replaces it.
  std::vector<UserData::Field_1> fields = {
      {K::Currency, T::long_, nrbf::Primitive::Int64(99)},  // wrong code: invisible to the currency reader
      {K::Currency, T::int_, nrbf::Primitive::Int32(5)},
      {K::Currency, T::int_, nrbf::Primitive::Int32(6)},
      {K::BonusDay, T::int_, std::string("not a number")},  // right code, wrong value: the default
  };
  Write("UserData_2", fields);
  UserData::LoadData();
  EXPECT_EQ(UserData::Currency::Value(), 5);  // the first with the expected code
  EXPECT_EQ(UserData::Time::BonusDay, 0);
  // The value goes from 5 to 6 and is written over record 0, whose code changes from long to int.
  // The 6 in record 2 is the one from the setup, left as it was.
  UserData::Currency::CurrencyEarn(1);
  auto back = Read("UserData_2");
  EXPECT_EQ(back[0].Type, T::int_);  // the first with that key was overwritten, code included
  EXPECT_EQ(std::get<nrbf::Primitive>(back[0].Value).AsInt64(), 6);
  EXPECT_EQ(std::get<nrbf::Primitive>(back[2].Value).AsInt64(), 6);
}

TEST_F(Store, ALaterGoodRecordStandsForADamagedOne) {
  struct Case {
    const char* what;
    std::vector<UserData::Field_1> fields;
    int lamps;
  };
  // The limit is that of a signed 32-bit integer, 2,147,483,647. A value of 5,000,000,000 has to
  // give the default 10 and must not be cut to its low 32 bits, which would show as 705,032,704
  // lamps.
  const Case cases[] = {
      {"a value of another kind first",
       {{K::Currency, T::int_, std::string("not a number")},
        {K::Currency, T::int_, nrbf::Primitive::Int32(37)}},
       37},
      {"an Int64 beyond 32 bits under an int code",
       {{K::Currency, T::int_, nrbf::Primitive::Int64(5'000'000'000)}},
       10},
      {"an Int64 within 32 bits under an int code", {{K::Currency, T::int_, nrbf::Primitive::Int64(12)}}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessState::ResetAll();
    Write("UserData_2", c.fields);
    UserData::LoadData();
    EXPECT_EQ(UserData::Currency::Value(), c.lamps);
  }
}

TEST_F(Store, ASecondDamagedFileKeepsTheFirstCopy) {
  testing::WriteFile(File("UserData_2"), "first damage");
  UserData::LoadData();
  // The first load has already moved the damaged file away, so the next write creates a new
  // UserData_2 and does not touch the saved copy.
  ProcessState::ResetAll();
  testing::WriteFile(File("UserData_2"), "second damage");
  UserData::LoadData();
  EXPECT_EQ(testing::ReadFile(File("UserData_2") + ".damaged"), "first damage");
  // A further copy gets a number, because reusing the plain name would destroy the first one.
  EXPECT_EQ(testing::ReadFile(File("UserData_2") + ".damaged-2"), "second damage");
}

TEST_F(Store, AnOlderGenerationNeverTakesOverFromADamagedNewerFile) {
  struct Case {
    const char* damaged;
    const char* older;
  };
  for (const Case& c :
       {Case{"UserData_2", "UserData_1"}, Case{"UserData_2", "UserData"}, Case{"UserData_1", "UserData"}}) {
    SCOPED_TRACE(std::string(c.damaged) + " over " + c.older);
    ProcessState::ResetAll();
    std::filesystem::remove_all(data.Content());
    std::filesystem::create_directories(data.Content());
    // The older file holds 77 lamps (version 0 keeps its own record layout).
    if (std::string(c.older) == "UserData") {
      // Write cannot make this file, since Encode produces the layout of the newer generations. A
      // stored version 0 file is copied instead.
      std::filesystem::copy_file(std::string(STRILKA_FIXTURES_DIR) + "/reference_UserData.bytes",
                                 File("UserData"));
    } else {
      Write(c.older, {{K::Currency, T::int_, nrbf::Primitive::Int32(77)}});
    }
    testing::WriteFile(File(c.damaged), "damaged");
    // The second start matters most. By then the damaged file has been moved aside and its name is
    // free, so the older file looks like the newest one. Taking its 77 lamps would bring back an
    // outdated state.
    for (int start = 0; start < 2; ++start) {
      ProcessState::ResetAll();
      // Cleared for each start, so that the second one has to log an error of its own.
      errors.clear();
      UserData::LoadData();
      EXPECT_EQ(UserData::Currency::Value(), 10) << "start " << start;
      EXPECT_FALSE(errors.empty()) << "start " << start;  // and it says so
    }
    EXPECT_TRUE(Has(c.older));  // left where it is
  }
}

TEST_F(Store, AFailedWriteIsLoggedAndPlayGoesOn) {
  Write("UserData_2", Sample());
  UserData::LoadData();
  // A plain file where the content folder should be makes every write fail.
  std::string before = testing::ReadFile(File("UserData_2"));
  // The folder goes away together with the saved file, so its bytes were read beforehand and are
  // put back further down.
  std::filesystem::remove_all(data.Content());
  testing::WriteFile(data.path() / "Content", "not a folder");
  errors.clear();
  // 42 from the sample plus 8 gives 50, although the save behind this call fails.
  UserData::Currency::CurrencyEarn(8);
  EXPECT_EQ(UserData::Currency::Value(), 50);  // the game goes on with the value in memory
  EXPECT_FALSE(errors.empty());
  std::filesystem::remove(data.path() / "Content");
  std::filesystem::create_directories(data.Content());
  // The restored file still holds 42, so the 51 at the end can only be reached if the 8 lamps
  // earned during the failure were kept in memory and saved with the last one: 42 + 8 + 1.
  testing::WriteFile(File("UserData_2"), before);
  UserData::Currency::CurrencyEarn(1);  // the next write that can succeed stores everything
  ProcessState::ResetAll();
  UserData::LoadData();
  EXPECT_EQ(UserData::Currency::Value(), 51);
}

// A write that fails says why, once until one succeeds again; what was saved before stays as it was.
TEST_F(Store, AFailedSaveSaysWhyOnceAndKeepsWhatWasSaved) {
  struct Case {
    int err;
    UserData::SaveProblem problem;
  };
  // Quota and full disk share one answer, as do a read-only file system and missing permission.
  // Other errors fall under Other.
  const Case cases[] = {{ENOSPC, UserData::SaveProblem::DiskFull},
                        {EDQUOT, UserData::SaveProblem::DiskFull},
                        {EROFS, UserData::SaveProblem::ReadOnly},
                        {EACCES, UserData::SaveProblem::ReadOnly},
                        {EIO, UserData::SaveProblem::Other}};
  Write("UserData_2", Sample());
  UserData::LoadData();
  int told = 0;
  UserData::OnSaveFailed.Add([&] { ++told; });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.err));
    told = 0;
    // Read anew in each case, because the successful save that ends a case changes the file.
    const std::string before = testing::ReadFile(File("UserData_2"));
    {
      // The block limits the failure: writes fail with this error only as long as the object
      // lives.
      testing::CutWritesFrom fail(1, c.err);
      UserData::Currency::CurrencyEarn(1);
      // The second failure in a row must stay quiet, so the count below is 1 and not 2.
      UserData::Currency::CurrencyEarn(1);
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(UserData::LastSaveProblem(), c.problem);
    // Byte for byte the same, so a failed save has not begun to overwrite the good file.
    EXPECT_EQ(testing::ReadFile(File("UserData_2")), before);
    UserData::Currency::CurrencyEarn(1);  // room again: saved, and the next failure is told again
    // Success clears the problem, and this is also what lets the next case be told again. The next
    // case would count 0 without it.
    EXPECT_EQ(UserData::LastSaveProblem(), UserData::SaveProblem::None);
  }
}

TEST_F(Store, TypeCodes) {
  using F = UserData::DataTypeFunc;
  EXPECT_EQ(F::ToDataType<char16_t>(), T::char_);
  EXPECT_EQ(F::ToDataType<std::string>(), T::string_);
  EXPECT_EQ(F::ToDataType<std::vector<char16_t>>(), T::char_A);
  EXPECT_EQ(F::ToDataType<std::vector<std::string>>(), T::string_A);
  // The general lookup does not know the game's own types, and arrays of them go through
  // ToDataTypeCustom. FromTypeName likewise answers unknown for their names.
  EXPECT_EQ(F::ToDataType<DataCrosswordScore>(), T::unknown);
  EXPECT_EQ(F::ToDataTypeCustom<std::vector<DataCrosswordProgress>>(), T::dataCrosswordProgress_A);
  EXPECT_EQ(F::FromTypeName("System.Int64"), T::long_);
  EXPECT_EQ(F::FromTypeName("System.Int32[]"), T::int_A);
  EXPECT_EQ(F::FromTypeName("Res.DataCrosswordScore[]"), T::unknown);
}

TEST_F(Store, CurrencyAndTimers) {
  std::vector<int> cloud;
  Cloud().lampsChange = [&](int d) { cloud.push_back(d); };
  int events = 0;
  UserData::Currency::OnCurrencyChange.Add([&] { ++events; });
  // The seconds are 20,602 whole days and 43,200 more, which is 12:00. A fixed time allows the
  // timers below to be compared to the exact tick.
  const int64_t noon =
      BinaryDateTime::kUnixEpochTicks + int64_t{1'780'056'000} * BinaryDateTime::kTicksPerSecond;
  BinaryDateTime::SetNowForTests(noon);
  UserData::LoadData();
  // The starting 10 lamps are enough for a price of exactly 10.
  EXPECT_TRUE(UserData::Currency::CanBuy(10));
  EXPECT_FALSE(UserData::Currency::CanBuy(11));
  UserData::Currency::CurrencySpend(3);
  UserData::Currency::CurrencyEarn(5);
  EXPECT_EQ(UserData::Currency::Value(), 12);
  // The cloud receives signed differences and not totals.
  EXPECT_EQ(cloud, (std::vector<int>{-3, 5}));
  UserData::SaveData();
  // Synchronising replaces the amount in memory and raises the change event, the third after the
  // spend and the earn. The file must still hold 10 - 3 + 5 = 12.
  UserData::Currency::SyncCurrency(40);  // no save
  EXPECT_EQ(events, 3);
  EXPECT_EQ(std::get<nrbf::Primitive>(Read("UserData_2")[0].Value).AsInt64(), 12);

  constexpr int64_t kDay = 24 * 3600 * BinaryDateTime::kTicksPerSecond;
  UserData::Time::BonusDay = 6;
  UserData::Time::ResetBonusTime();
  EXPECT_EQ(UserData::Time::BonusDay, 0);
  // The next bonus comes a full day after the moment of the reset, so at noon tomorrow and not at
  // midnight.
  EXPECT_EQ(UserData::Time::NextBonusTimeDT(), BinaryDateTime::NowLocalTicks() + kDay);
  EXPECT_FALSE(UserData::Time::BonusAvailable());

  UserData::Time::AddNoAdsTime(1);  // expired: from now
  EXPECT_EQ(UserData::Time::NoAdsTimeDT(), BinaryDateTime::NowLocalTicks() + kDay);
  UserData::Time::AddNoAdsTime(1);  // running: from its end
  // Adding to a running period extends it, so two purchases of one day give two days from now.
  EXPECT_EQ(UserData::Time::NoAdsTimeDT(), BinaryDateTime::NowLocalTicks() + 2 * kDay);
  EXPECT_TRUE(UserData::Time::NoAdsActive());
}

TEST_F(Store, SolvedCrosswordsScoresAndProgress) {
  using P = UserData::Progress;
  std::vector<int32_t> reported;
  Cloud().markSolved = [&](int32_t h) { reported.push_back(h); };
  UserData::LoadData();
  EXPECT_EQ(P::SolvedPerStage[1][0], 0);
  // The gap between 1 and 4 is deliberate, as it separates the per-stage number from the count of
  // solved crosswords.
  for (int n : {0, 1, 4})
    P::MarkSolved(CrossId(Language::UA, Stage::Easy, n));
  // Solving the same crossword again must neither add to the list nor be reported, hence 3 reports
  // below.
  P::MarkSolved(CrossId(Language::UA, Stage::Easy, 4));
  // This is the highest solved number plus one, 4 + 1, and not how many were solved, which is 3.
  EXPECT_EQ(P::SolvedPerStage[1][0], 5);
  EXPECT_EQ(P::SolvedCount(), 3);
  EXPECT_EQ(reported.size(), 3u);

  P::SetScore(DataCrosswordScore(2000001, 9, 3));
  P::SetScore(DataCrosswordScore(2000002, 7, 0));
  // The same hash as the first score, so the entry changes from 3 to 4 and keeps its place in the
  // list.
  P::SetScore(DataCrosswordScore(2000001, 9, 4));
  EXPECT_EQ(P::CrosswordScores.size(), 2u);
  EXPECT_EQ(P::CrosswordScores[0].Score, 4);  // replaced in place
  EXPECT_EQ(P::CrosswordScores[1].Text(), "0/7");
  DataCrosswordProgress progress(2000001);
  progress.Letters->emplace_back(1, 2, u'A');
  P::SetCrosswordProgress(progress);

  // With the file gone, its return proves that the deletion saves even when it finds nothing to
  // delete.
  std::filesystem::remove(File("UserData_2"));
  P::DeleteCrosswordProgress(CrossId(3000000));  // nothing to remove, still written
  EXPECT_TRUE(Has("UserData_2"));

  // The given list replaces the solved one. Only number 0 of stage 1 remains, so its figure falls
  // from 5 to 1, and number 1 of stage 2 gives 2. A crossword in the list also gets its score
  // filled up, from 4/9 to 9/9, and loses its stored progress.
  P::SyncProgress({2000001, 1000000});
  EXPECT_EQ(P::CrosswordScores[0].Text(), "9/9");
  EXPECT_TRUE(P::CrosswordProgresses.empty());
  EXPECT_EQ(P::SolvedPerStage[1][0], 1);
  EXPECT_EQ(P::SolvedPerStage[2][0], 2);
}

TEST_F(Store, AKilledSaveLeavesAWholeFile) {
  // A child saves ever new states in a loop; it is killed at random moments. Whatever is on disk must
  // be one of the states it wrote, whole.
  std::mt19937 rng(11);
  for (int round = 0; round < 25; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child inherits the parent's memory, so it starts over and loads from disk what the
      // previous round left.
      ProcessState::ResetAll();
      UserData::LoadData();
      // The loop has no end, so the child never returns into the test framework and stops only
      // when it is killed.
      for (int i = 0;; ++i) {
        UserData::Currency::SyncCurrency(1000 + i);
        // Both values come from the same i, so they can be checked against each other. For i = 57
        // the currency is 1057 and the list holds 7 copies of 1000057. The changing length also
        // makes the file grow and shrink.
        UserData::Progress::SolvedHashes.assign(static_cast<size_t>(i % 50), 1000000 + i);
        UserData::SaveAllData();
      }
    }
    // Between 2 and just under 22 milliseconds, so that some kills can come early and others after
    // many saves.
    usleep(2000 + rng() % 20000);
    kill(child, SIGKILL);
    int status = 0;
    // Waiting removes the dead child and makes sure that it no longer writes when the file is
    // read.
    waitpid(child, &status, 0);
    if (!Has("UserData_2")) continue;  // killed before the first save finished
    auto fields = Read("UserData_2");
    // If the record is missing, -1 remains and fails the check below.
    int64_t currency = -1;
    size_t solved = 0;
    int32_t hash = 0;
    for (const auto& f : fields) {
      if (f.Id == K::Currency) currency = std::get<nrbf::Primitive>(f.Value).AsInt64();
      if (f.Id == K::Solved) {
        const auto& v = std::get<std::vector<int32_t>>(f.Value);
        solved = v.size();
        if (!v.empty()) hash = v[0];
      }
    }
    ASSERT_GE(currency, 1000);
    int i = static_cast<int>(currency - 1000);
    // A round killed before its first save leaves the state of the round before, which satisfies
    // the same relation.
    EXPECT_EQ(solved, static_cast<size_t>(i % 50));  // the same state, not a mix of two
    // An empty list, as when i is a multiple of 50, has no hash to compare.
    if (solved) EXPECT_EQ(hash, 1000000 + i);
  }
  // The next start clears what the killed saves left half-written beside the file.
  ProcessState::ResetAll();
  UserData::LoadData();
  for (const auto& e : std::filesystem::directory_iterator(data.Content())) {
    std::string name = e.path().filename().string();
    EXPECT_TRUE(e.is_directory() || name == "UserData_2.bytes") << name;
  }
}

}  // namespace
}  // namespace strilka
