// The user data files against the reference runtime: files of all three generations that it writes are
// read and migrated here, files we write read back there, and the binary date-time agrees with its
// DateTime.ToBinary and FromBinary across a daylight-saving change.

#include <gtest/gtest.h>

#include <cstdlib>

#include "model/cross_id.h"
#include "platform/base/process_state.h"
#include "playerdata/user_data.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::Quote;

// The environment prefix goes in front of the command unquoted, so it must be a complete
// assignment with a trailing space, as in "TZ=Europe/Kyiv ". The arguments are passed on as they
// stand too, so callers quote each path themselves.
testing::CommandResult Mono(const std::string& args, const std::string& env = "") {
  return testing::RunCommand(env + Quote(STRILKA_MONO) + " " +
                             Quote(std::string(STRILKA_CONFORMANCE_DIR) + "/Strilka.exe") + " " + args);
}

// Each line gives a key, a type code, the kind of value and the value. Scores are
// hash:total:score, so 2010003:9:3 must read back as "3/9". The last number of each progress
// letter is its character code, and 1110 is the Cyrillic і.
constexpr const char* kRecords =
    "field 1 5 int 25\n"
    "field 4 5 int 6\n"
    "field 3 37 ints 1000005,2010003\n"
    "field 5 4096 scores 1000005:4:4,2010003:9:3\n"
    "field 6 4097 progress 1000007=1.0.1050;2.0.1110\n";

struct Generations : ::testing::Test {
  testing::DataFolder data;
  // The store is static, so values left by an earlier test would otherwise pass for loaded ones.
  void SetUp() override { ProcessState::ResetAll(); }
  void TearDown() override { ProcessState::ResetAll(); }
  // The ASSERT lines leave only this helper when they fail, and the calling test goes on. They
  // guard the lines after them, such as at(1) on a list that is too short.
  void Expect25Lamps() {
    EXPECT_EQ(UserData::Currency::Value(), 25);
    EXPECT_EQ(UserData::Time::BonusDay, 6);
    EXPECT_TRUE(UserData::Progress::HasSolved(CrossId(2010003)));
    DataCrosswordScore score;
    ASSERT_TRUE(UserData::Progress::TryGetScore(CrossId(2010003), score));
    EXPECT_EQ(score.Text(), "3/9");
    DataCrosswordProgress progress;
    ASSERT_TRUE(UserData::Progress::TryGetCrosswordProgress(CrossId(1000007), progress));
    ASSERT_EQ(progress.Letters->size(), 2u);
    EXPECT_EQ(progress.Letters->at(1).Value, u'і');
  }
};

TEST_F(Generations, ReferenceFilesOfEachGenerationLoadAndMigrate) {
  testing::TempDir tmp;
  testing::WriteFile(tmp / "desc", kRecords);
  // Version 2 and version 1 have the same layout.
  for (const char* name : {"UserData_2", "UserData_1"}) {
    SCOPED_TRACE(name);
    ProcessState::ResetAll();
    // The current file wins over older ones, so the one from the first pass would hide UserData_1.
    // Removing a file that is not there is no error.
    std::filesystem::remove(data.Content("UserData_2.bytes"));
    auto made =
        Mono("list-write " + Quote(tmp / "desc") + " " + Quote(data.Content(std::string(name) + ".bytes")));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    UserData::LoadData();
    Expect25Lamps();
    // LastVersion names the generation that was read, not the one that migration wrote.
    EXPECT_EQ(UserData::LastVersion(), std::string(name) == "UserData_2" ? 2 : 1);
    EXPECT_TRUE(std::filesystem::exists(data.Content("UserData_2.bytes")));
  }
  EXPECT_FALSE(std::filesystem::exists(data.Content("UserData_1.bytes")));

  // Version 0 names each value's runtime type; it is migrated and stays on disk.
  ProcessState::ResetAll();
  // The migration above left this file, and it would be read instead of version 0.
  std::filesystem::remove(data.Content("UserData_2.bytes"));
  testing::WriteFile(tmp / "desc0",
                     "field 1 System.Int32 int 25\n"
                     "field 4 System.Int32 int 6\n"
                     "field 3 System.Int32[] ints 1000005,2010003\n"
                     "field 2 System.Int64 long 5249040096000000000\n");
  auto made = Mono("list0-write " + Quote(tmp / "desc0") + " " + Quote(data.Content("UserData.bytes")));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  UserData::LoadData();
  EXPECT_EQ(UserData::LastVersion(), 0);
  EXPECT_EQ(UserData::Currency::Value(), 25);
  // The timer field holds the stored binary number itself, so it is compared without conversion.
  EXPECT_EQ(UserData::Time::NextBonusTime, 5249040096000000000);
  EXPECT_TRUE(UserData::Progress::HasSolved(CrossId(1000005)));
  EXPECT_TRUE(std::filesystem::exists(data.Content("UserData.bytes")));
  EXPECT_TRUE(std::filesystem::exists(data.Content("UserData_2.bytes")));
  // On the second start both files exist, and the current one must be chosen although version 0 is
  // still there.
  ProcessState::ResetAll();
  UserData::LoadData();
  EXPECT_EQ(UserData::LastVersion(), 2);

  // An empty version-0 list counts as no file.
  ProcessState::ResetAll();
  std::filesystem::remove(data.Content("UserData_2.bytes"));
  testing::WriteFile(tmp / "empty", "");
  ASSERT_EQ(
      Mono("list0-write " + Quote(tmp / "empty") + " " + Quote(data.Content("UserData.bytes"))).exitCode, 0);
  UserData::LoadData();
  EXPECT_EQ(UserData::LastVersion(), 2);
  // 10 is the default of a store without files, so nothing came from the empty list.
  EXPECT_EQ(UserData::Currency::Value(), 10);
}

TEST_F(Generations, OurFileReadsThereWithEqualValues) {
  testing::TempDir tmp;
  testing::WriteFile(tmp / "desc", kRecords);
  // The input has to be version 1. Loading a version 2 file written by the reference would leave
  // its own bytes in place, and our writer would not be tested.
  ASSERT_EQ(
      Mono("list-write " + Quote(tmp / "desc") + " " + Quote(data.Content("UserData_1.bytes"))).exitCode, 0);
  UserData::LoadData();  // migrated: our writer wrote UserData_2
  auto dumped = Mono("list-dump " + Quote(data.Content("UserData_2.bytes")));
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  // The facets write their records in their own order; the values are the reference's.
  for (const char* line : {"field 1 5 int 25\n", "field 4 5 int 6\n", "field 3 37 ints 1000005,2010003\n",
                           "field 5 4096 scores 1000005:4:4,2010003:9:3\n",
                           "field 6 4097 progress 1000007=1.0.1050;2.0.1110\n"}) {
    EXPECT_NE(dumped.out.find(line), std::string::npos) << line << dumped.out;
  }
  // Only key and code are compared, because the default timer follows the clock.
  EXPECT_NE(dumped.out.find("field 2 7 long "), std::string::npos);  // the timers the facets added
  EXPECT_NE(dumped.out.find("field 7 7 long "), std::string::npos);
}

TEST(BinaryDateTime, AgreesWithTheReferenceAcrossDaylightSaving) {
  const char* zone = "Europe/Kyiv";
  // The value is copied at once, since a later setenv may invalidate the pointer that getenv
  // returned.
  std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
  setenv("TZ", zone, 1);
  // tzset applies the zone to this process. The reference runs in its own process and gets the
  // same zone through the command prefix.
  tzset();
  struct Moment {
    int y, mo, d, h, mi;
  };
  // Winter, summer, and the days around the spring and autumn changes of 2026.
  const Moment moments[] = {{2026, 1, 15, 12, 30}, {2026, 3, 28, 23, 0},  {2026, 3, 29, 5, 0},
                            {2026, 7, 1, 0, 0},    {2026, 10, 24, 12, 0}, {2026, 10, 25, 6, 0}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(std::to_string(m.mo) + "-" + std::to_string(m.d) + " " + std::to_string(m.h));
    auto r = Mono("time-tobinary " + std::to_string(m.y) + " " + std::to_string(m.mo) + " " +
                      std::to_string(m.d) + " " + std::to_string(m.h) + " " + std::to_string(m.mi),
                  std::string("TZ=") + zone + " ");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int64_t reference = std::stoll(r.out);
    std::tm f{};
    // std::tm counts years from 1900 and months from 0, so March 2026 becomes 126 and 2.
    f.tm_year = m.y - 1900;
    f.tm_mon = m.mo - 1;
    f.tm_mday = m.d;
    f.tm_hour = m.h;
    f.tm_min = m.mi;
    // timegm reads the fields as UTC and applies no zone offset, so the ticks count wall-clock
    // time: midnight on 1 July stays midnight. The offset enters only in ToBinary and FromBinary.
    int64_t localTicks =
        BinaryDateTime::kUnixEpochTicks + static_cast<int64_t>(timegm(&f)) * BinaryDateTime::kTicksPerSecond;
    EXPECT_EQ(BinaryDateTime::ToBinary(localTicks), reference);
    EXPECT_EQ(BinaryDateTime::FromBinary(reference), localTicks);
    auto back = Mono("time-frombinary " + std::to_string(BinaryDateTime::ToBinary(localTicks)),
                     std::string("TZ=") + zone + " ");
    // The newline is added because the tool ends its output with one.
    EXPECT_EQ(back.out, BinaryDateTime::FormatLocal(localTicks) + "\n");
  }
  EXPECT_EQ(BinaryDateTime::FromBinary(0), 0);
  if (saved.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", saved.c_str(), 1);
  }
  tzset();
}

}  // namespace
}  // namespace strilka
