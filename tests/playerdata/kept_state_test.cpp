// What the player saved stays saved: a win and its reward stopped at any save, and a sync folder that
// loses, rolls back or takes away this device's document while it is off.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/services/cloud_save.h"
#include "platform/services/preferences.h"
#include "playerdata/cloud_sync.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "support/cut_writes.h"
#include "support/test_support.h"
#include "support/words.h"

namespace strilka {
namespace {

namespace fs = std::filesystem;

using testing::W;

// One device's data folder and the sync folder it shares; each Start is the game's start-up: the
// service set, the player's data loaded, the folder read and merged.
struct Restarts : ::testing::Test {
  testing::DataFolder data;
  testing::TempDir sync;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<FolderCloudSave> cloud;
  LogSink old;
  void SetUp() override {
    old = Log::SetSink([](LogLevel, std::string_view) {});
    Start();
  }
  void TearDown() override {
    CloudSave::SetService(nullptr);
    Log::SetSink(old);
    Preferences::SetInstance(nullptr);
    ProcessState::ResetAll();
  }
  void Start(const std::string& device = "a") {
    CloudSave::SetService(nullptr);
    ProcessState::ResetAll();
    prefs = std::make_unique<Preferences>(data / "preferences.json");
    Preferences::SetInstance(prefs.get());
    cloud = std::make_unique<FolderCloudSave>(sync.path().string(), device, true);
    CloudSave::SetService(cloud.get());
    UserData::LoadData();
    cloud->LoadNow();
    CloudSave::SyncProgress();
  }
  std::string Own() const { return sync / "a.json"; }
};

TEST_F(Restarts, TheLastWordAndItsRewardAreOneSave) {
  struct Case {
    Stage stage;
    int reward;
  };
  const Case cases[] = {{Stage::Easy, 3}, {Stage::Hard, 4}};
  for (const Case& c : cases) {
    const CrossId id(Language::UA, c.stage, 0);
    const Crossword crossword(id.FileName(), {9, 12}, {W({1, 0}, {1, 0}, u"кіт"), W({2, 0}, {0, 1}, u"іва")});
    // Stopped at every save of the last word, and once after them all.
    for (int cut = 1;; ++cut) {
      SCOPED_TRACE(id.FileName() + ", stopped at save " + std::to_string(cut));
      fs::remove_all(data.Content("UserData_2.bytes"));
      fs::remove_all(sync.path());
      Start();
      Progress::SelectCrossword(id, crossword);
      Progress::MarkSolved(crossword.words[0].letters);
      int writes = 0;
      {
        testing::CutWritesFrom stop(cut);
        Progress::MarkSolved(crossword.words[1].letters);
        writes = stop.Writes();
      }
      Start();
      const bool solved = UserData::Progress::HasSolved(id);
      EXPECT_EQ(UserData::Currency::Value(), solved ? 10 + c.reward : 10) << "paid exactly with the solve";
      EXPECT_EQ(cloud->Get("Lamps"), UserData::Currency::Value());
      if (cut > writes) {
        EXPECT_TRUE(solved);
        EXPECT_LE(writes, 2) << "the player's file once, then the cloud's document";
        break;
      }
    }
  }
}

// The sync folder loses this device's document (or gets an older copy back, or goes altogether) while
// the device is off, or the document's write is cut off after the player's file was written: at the
// next start the lamps are what this device saved.
TEST_F(Restarts, WhatThisDeviceSavedOutlivesWhatTheFolderLoses) {
  struct Case {
    const char* attack;
    void (*apply)(Restarts&, const std::string& older);
  };
  const Case cases[] = {
      {"own document deleted", [](Restarts& t, const std::string&) { fs::remove(t.Own()); }},
      {"own document rolled back",
       [](Restarts& t, const std::string& older) { testing::WriteFile(t.Own(), older); }},
      {"sync folder removed", [](Restarts& t, const std::string&) { fs::remove_all(t.sync.path()); }},
      {"own document cut in half",
       [](Restarts& t, const std::string&) {
         const std::string whole = testing::ReadFile(t.Own());
         testing::WriteFile(t.Own(), whole.substr(0, whole.size() / 2));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attack);
    fs::remove_all(data.Content("UserData_2.bytes"));
    fs::remove_all(sync.path());
    Start();
    UserData::Currency::CurrencyEarn(3);
    const std::string older = testing::ReadFile(Own());
    UserData::Currency::CurrencyEarn(5);
    UserData::Progress::MarkSolved(CrossId(Language::UA, Stage::Easy, 0));
    c.apply(*this, older);
    Start();
    EXPECT_EQ(UserData::Currency::Value(), 18);
    EXPECT_TRUE(UserData::Progress::HasSolved(CrossId(Language::UA, Stage::Easy, 0)));
    EXPECT_TRUE(cloud->OwnStateKnown()) << "the kept state stands for the lost document";
    FolderCloudSave other(sync.path().string(), "b");  // and the folder has it all again
    DefineCloudVariables(other);
    other.LoadNow();
    EXPECT_EQ(other.Get("Lamps"), 18);
    Start();  // and it stays so
    EXPECT_EQ(UserData::Currency::Value(), 18);
  }
  // The player's file written, the document's write cut off: the older cloud balance is not put back.
  fs::remove_all(data.Content("UserData_2.bytes"));
  fs::remove_all(sync.path());
  Start();
  {
    testing::CutWritesFrom stop(2);
    UserData::Currency::CurrencyEarn(3);
  }
  Start();
  EXPECT_EQ(UserData::Currency::Value(), 13);
}

// The developer's reset empties the cloud: the copy kept with the player's data must not bring it back.
TEST_F(Restarts, TheDevelopersResetEmptiesTheKeptCopyToo) {
  UserData::Currency::CurrencyEarn(5);
  CloudSave::DeleteCloudData();
  Start();
  EXPECT_EQ(UserData::Currency::Value(), 10);
}

// The kept state is read like any document: a damaged one is refused and play goes on from the folder.
TEST_F(Restarts, ADamagedKeptStateIsRefusedNotTrusted) {
  UserData::Currency::CurrencyEarn(4);
  for (const char* kept :
       {"{half", R"({"variables":{"Lamps":{"counts":{"a":{"adds":-7}}}}})", "[[[[[[[[[[[[[[[[[[["}) {
    SCOPED_TRACE(kept);
    UserData::SetValue(UserData::Keys::CloudState, UserData::DataType::string_, std::string(kept));
    auto bytes = UserData::Encode(UserData::Values());
    testing::WriteFile(data.Content("UserData_2.bytes"), std::string(bytes.begin(), bytes.end()));
    Start();
    EXPECT_EQ(UserData::Currency::Value(), 14) << "the folder's document still holds the lamps";
  }
}

}  // namespace
}  // namespace strilka
