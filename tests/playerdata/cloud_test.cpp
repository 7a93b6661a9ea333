// The cloud save as a player with two devices and an ordinary sync tool meets it: half-written
// documents, pushes before the first load, a missing folder, skewed clocks, conflict copies, hostile
// documents.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/services/cloud_save.h"
#include "platform/services/preferences.h"
#include "playerdata/cloud_sync.h"
#include "playerdata/player_fixture.h"
#include "playerdata/user_data.h"
#include "support/test_support.h"

namespace strilka {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kHour = 3600 * BinaryDateTime::kTicksPerSecond;

struct CloudFaults : testing::PlayerFixture {
  testing::TempDir sync;
  std::unique_ptr<FolderCloudSave> Device(const std::string& id, const fs::path& folder = {}) {
    auto d = std::make_unique<FolderCloudSave>((folder.empty() ? sync.path() : folder).string(), id);
    DefineCloudVariables(*d);
    return d;
  }
  // Device a has played: 45 lamps (35 earned), bonus day 1; its document is in the folder.
  void PlayedOnA() {
    auto a = Device("a");
    ASSERT_TRUE(a->LoadNow());
    a->Add("Lamps", 35);
    a->Set("Reward_Day", 1);
    a->Save();
    ASSERT_EQ(a->Get("Lamps"), 45);
  }
  std::string Document(const std::string& name) { return testing::ReadFile(sync / name); }
};

TEST_F(CloudFaults, AHalfWrittenOwnDocumentIsNeitherMergedNorWrittenOver) {
  PlayedOnA();
  std::string whole = Document("a.json");
  std::string half = whole.substr(0, whole.size() / 2);
  testing::WriteFile(sync / "a.json", half);  // the sync tool is replacing it right now
  UserData::Currency::SyncCurrency(45);
  UserData::Time::BonusDay = 1;
  auto a = Device("a");
  CloudSave::SetService(a.get());
  EXPECT_FALSE(a->LoadNow());
  EXPECT_FALSE(a->OwnStateKnown());
  CloudSave::SyncProgress();
  EXPECT_EQ(UserData::Currency::Value(), 45);
  EXPECT_EQ(UserData::Time::BonusDay, 1);
  a->Add("Lamps", 2);  // a push meanwhile: kept here, the document left alone
  a->Save();
  EXPECT_EQ(Document("a.json"), half);
  testing::WriteFile(sync / "a.json", whole);  // the sync tool is done
  a->Save();
  EXPECT_TRUE(a->OwnStateKnown());
  auto restarted = Device("a");
  ASSERT_TRUE(restarted->LoadNow());
  EXPECT_EQ(restarted->Get("Lamps"), 47);
  EXPECT_EQ(restarted->Get("Reward_Day"), 1);
}

TEST_F(CloudFaults, APushBeforeTheFirstLoadReadsTheDocumentFirst) {
  PlayedOnA();
  auto a = Device("a");
  a->Add("Lamps", 3);  // old progress migrated at start-up, say
  a->Save();
  EXPECT_EQ(a->Get("Lamps"), 48);
  auto restarted = Device("a");
  ASSERT_TRUE(restarted->LoadNow());
  EXPECT_EQ(restarted->Get("Lamps"), 48);
  EXPECT_EQ(restarted->Get("Reward_Day"), 1);
}

TEST_F(CloudFaults, AMissingFolderIsAFailedLoadNotAnEmptyCloud) {
  UserData::Currency::SyncCurrency(47);
  UserData::Time::BonusDay = 3;
  auto a = Device("a", sync / "not-mounted");
  CloudSave::SetService(a.get());
  EXPECT_FALSE(a->LoadNow());
  CloudSave::SyncProgress();
  EXPECT_EQ(UserData::Currency::Value(), 47);
  EXPECT_EQ(UserData::Time::BonusDay, 3);
  a->Save();
  EXPECT_FALSE(fs::exists(sync / "not-mounted"));  // nothing made where the storage should be
  // The program's own folder is made when missing.
  FolderCloudSave own(sync / "own", "a", true);
  DefineCloudVariables(own);
  EXPECT_TRUE(own.LoadNow());
  EXPECT_TRUE(own.OwnStateKnown());
}

TEST_F(CloudFaults, AnotherDevicesFastClockCannotUndoALaterWrite) {
  int64_t now = BinaryDateTime::NowLocalTicks();
  auto b = Device("b");
  b->clock = [&] { return now + 2 * kHour; };  // two hours ahead
  ASSERT_TRUE(b->LoadNow());
  b->Set("NoAdsTime", BinaryDateTime::ToBinary(now + 24 * kHour));
  b->Save();
  auto a = Device("a");
  a->clock = [&] { return now; };
  ASSERT_TRUE(a->LoadNow());
  const int64_t week = BinaryDateTime::ToBinary(now + 7 * 24 * kHour);
  a->Set("NoAdsTime", week);  // bought here, after b's write was seen
  a->Save();
  for (const char* id : {"a", "b"}) {
    auto restarted = Device(id);
    restarted->clock = [&] { return now; };
    ASSERT_TRUE(restarted->LoadNow());
    EXPECT_EQ(restarted->Get("NoAdsTime"), week) << id;
  }
}

TEST_F(CloudFaults, ConflictCopiesOfADocumentCountOnce) {
  PlayedOnA();
  auto b = Device("b");
  ASSERT_TRUE(b->LoadNow());
  b->Add("Lamps", 2);
  b->Save();
  fs::copy_file(sync / "a.json", sync / "a.sync-conflict-20261223-101010-XYZ.json");
  fs::copy_file(sync / "a.json", sync / "a (conflicted copy 2026-12-23).json");
  // An older document without a device field, under a conflict copy's name.
  testing::WriteFile(sync / "b.sync-conflict-20261223-111111-QRS.json",
                     R"({"variables":{"Lamps":{"adds":1,"subs":0}}})");
  for (const char* id : {"a", "b"}) {
    auto d = Device(id);
    ASSERT_TRUE(d->LoadNow());
    EXPECT_EQ(d->Get("Lamps"), 10 + 35 + 2) << id;
  }
}

TEST_F(CloudFaults, HostileDocumentsAreReadAsUntrustedInput) {
  const int64_t now = BinaryDateTime::NowLocalTicks();
  testing::WriteFile(sync / "x.json", R"({"device":"x","variables":{
      "UA_Easy":{"value":1000000},
      "Lamps":{"counts":{"x":{"adds":3000000000,"subs":0},"y":{"adds":9223372036854775807,"subs":0},
                         "z":{"adds":4,"subs":0}}},
      "Reward_Day":{"value":-3,"stamp":5,"device":"x"},
      "NoAdsTime":{"value":)" + std::to_string(BinaryDateTime::ToBinary(now)) +
                                          R"(,"stamp":9223372036854775807,"device":"x"}}})");
  fs::create_symlink("/dev/zero", sync / "zero.json");
  ASSERT_EQ(::mkfifo((sync / "pipe.json").c_str(), 0600), 0);
  testing::WriteFile(sync / "deep.json", std::string(100000, '[') + std::string(100000, ']'));
  testing::WriteFile(sync / "big.json", std::string(FolderCloudSave::kMaxDocumentBytes + 1, ' '));

  auto a = Device("a");
  CloudSave::SetService(a.get());
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(a->LoadNow());
  EXPECT_EQ(a->Get("UA_Easy"), 0);
  EXPECT_EQ(a->Get("Lamps"), 14);  // only z's count stood
  EXPECT_EQ(a->Get("Reward_Day"), 0);
  CloudSave::SyncProgress();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  const int64_t later = BinaryDateTime::ToBinary(now + 3 * 24 * kHour);
  a->Set("NoAdsTime", later);  // a far-future stamp did not pin the old value
  EXPECT_EQ(a->Get("NoAdsTime"), later);
  std::vector<std::string> problems = a->Problems();
  auto mentions = [&](const std::string& what) {
    return std::any_of(problems.begin(), problems.end(), [&](const auto& p) { return p.find(what) == 0; });
  };
  for (const char* name : {"zero.json", "pipe.json", "deep.json", "big.json", "x.json: UA_Easy",
                           "x.json: Lamps", "x.json: Reward_Day", "x.json: NoAdsTime"})
    EXPECT_TRUE(mentions(name)) << name;
}

// Two devices play on one sync folder while a sync tool misbehaves: it replaces documents half-way,
// makes conflict copies from old versions and takes the folder away for a while. In the end both devices
// agree, the lamps are every device's earnings minus its spendings, and no solved crossword is lost.
struct SoakResult {
  int64_t earned = 0, spent = 0, solved = 0;
};

void Sleep(std::mt19937& rng, int maxMicros) {
  std::this_thread::sleep_for(
      std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxMicros)(rng)));
}

[[noreturn]] void PlayDevice(const std::string& folder, const std::string& id, unsigned seed,
                             const std::string& results, const std::string& saboteurDone) {
  Log::SetSink([](LogLevel, std::string_view) {});
  std::mt19937 rng(seed);
  FolderCloudSave d(folder, id);
  DefineCloudVariables(d);
  d.LoadNow();
  SoakResult r;
  for (int step = 0; step < 300; ++step) {
    int op = std::uniform_int_distribution<int>(0, 9)(rng);
    if (op < 4) {
      int k = std::uniform_int_distribution<int>(1, 5)(rng);
      d.Add("Lamps", k);
      r.earned += k;
    } else if (op < 7) {
      int k = std::uniform_int_distribution<int>(1, 3)(rng);
      if (d.Get("Lamps") >= k) {
        d.Add("Lamps", -k);
        r.spent += k;
      }
    } else if (op < 9) {
      r.solved = std::max<int64_t>(r.solved, d.Get("UA_Easy")) + 1;
      d.Set("UA_Easy", r.solved);
    } else {
      d.LoadNow();
    }
    if (op != 9) d.Save();
    Sleep(rng, 2000);
  }
  // Once the sync tool is quiet, the device's document is brought up to date.
  for (int i = 0; i < 2000 && !fs::exists(saboteurDone); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (int i = 0; i < 3; ++i) {
    d.LoadNow();
    d.Save();
  }
  std::ofstream(results + "/" + id) << r.earned << " " << r.spent << " " << r.solved << "\n";
  _exit(d.OwnStateKnown() ? 0 : 3);
}

[[noreturn]] void Sabotage(const std::string& folder, unsigned seed, const std::string& done) {
  std::mt19937 rng(seed);
  for (int round = 0; round < 120; ++round) {
    std::string doc = folder + "/" + (rng() % 2 ? "a" : "b") + ".json";
    std::error_code ec;
    std::string old;
    if (std::ifstream in(doc, std::ios::binary); in) old.assign(std::istreambuf_iterator<char>(in), {});
    switch (rng() % 3) {
      case 0:  // replaced in place, slowly: half, then the rest (perhaps an older version)
        if (!old.empty()) {
          std::ofstream(doc, std::ios::binary | std::ios::trunc) << old.substr(0, old.size() / 2);
          Sleep(rng, 3000);
          std::ofstream(doc, std::ios::binary | std::ios::trunc) << old;
        }
        break;
      case 1:  // a conflict copy of what was there
        if (!old.empty())
          std::ofstream(doc.substr(0, doc.size() - 5) + ".sync-conflict-" + std::to_string(round) + ".json")
              << old;
        break;
      case 2:  // the folder goes away for a moment (storage unmounted)
        fs::rename(folder, folder + ".away", ec);
        Sleep(rng, 10000);
        if (!ec) fs::rename(folder + ".away", folder, ec);
        break;
    }
    Sleep(rng, 3000);
  }
  std::ofstream(done) << "done\n";
  _exit(0);
}

TEST_F(CloudFaults, TwoDevicesAndAMisbehavingSyncToolAgreeInTheEnd) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testing::TempDir run;
    const std::string folder = run / "sync", results = run / "results", done = run / "sabotage.done";
    fs::create_directories(folder);
    fs::create_directories(results);
    std::vector<pid_t> children;
    for (const char* id : {"a", "b"}) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) PlayDevice(folder, id, seed * 31 + static_cast<unsigned>(id[0]), results, done);
      children.push_back(pid);
    }
    pid_t saboteur = fork();
    ASSERT_GE(saboteur, 0);
    if (saboteur == 0) Sabotage(folder, seed, done);
    children.push_back(saboteur);
    // Bounded: every child is ended after a minute whatever happens.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (pid_t pid : children) {
      int status = 0;
      while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          ADD_FAILURE() << "a child did not finish in time";
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    SoakResult total;
    for (const char* id : {"a", "b"}) {
      std::ifstream in(results + "/" + id);
      SoakResult r;
      ASSERT_TRUE(in >> r.earned >> r.spent >> r.solved) << id;
      total.earned += r.earned;
      total.spent += r.spent;
      total.solved = std::max(total.solved, r.solved);
    }
    std::vector<int64_t> lamps, solved;
    for (const char* id : {"a", "b"}) {
      auto d = Device(id, folder);
      EXPECT_TRUE(d->LoadNow()) << id;
      lamps.push_back(d->Get("Lamps"));
      solved.push_back(d->Get("UA_Easy"));
    }
    EXPECT_EQ(lamps[0], lamps[1]);
    EXPECT_EQ(solved[0], solved[1]);
    EXPECT_EQ(lamps[0], std::max<int64_t>(0, 10 + total.earned - total.spent));
    EXPECT_EQ(solved[0], total.solved);
  }
}

}  // namespace
}  // namespace strilka
