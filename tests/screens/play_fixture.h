#pragma once

// The game's own main scene driven as a player drives it, for the tests of play and of the level list:
// a data folder with four crosswords, the analytics, device and review doubles, word entry and the
// level list reached as a player reaches them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "content/cached_data.h"
#include "content/storage_helper.h"
#include "economy/ads_manager.h"
#include "model/text_helper.h"
#include "platform/base/process_state.h"
#include "platform/base/text.h"
#include "platform/fake/recording_device.h"
#include "platform/fake/scripted_ads.h"
#include "platform/formats/picture.h"
#include "platform/net/curl_store.h"
#include "platform/services/analytics.h"
#include "platform/services/preferences.h"
#include "platform/services/review.h"
#include "platform/services/social.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/containers.h"
#include "runtime/invoker.h"
#include "runtime/settings.h"
#include "screens/bonus.h"
#include "screens/credits_popup.h"
#include "screens/file_load_popup.h"
#include "screens/init_it.h"
#include "screens/input_screen.h"
#include "screens/levels.h"
#include "screens/localization.h"
#include "screens/main_screen.h"
#include "screens/message_manager.h"
#include "screens/moving_string.h"
#include "screens/playground.h"
#include "screens/popups.h"
#include "screens/settings_screen.h"
#include "screens/win_popup.h"
#include "support/bucket_server.h"
#include "support/player_data.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {

inline const CrossId kUa0(Language::UA, Stage::Easy, 0), kUa1(Language::UA, Stage::Easy, 1),
    kEn(Language::EN, Stage::Normal, 0), kRu(Language::RU, Stage::Hard, 0);

struct Play : ::testing::Test {
  bool pixels = false;  // the software renderer and the real fonts, for tests that look at the screen
  testing::DataFolder data;
  std::unique_ptr<Preferences> prefs;
  RecordingAnalytics analytics;
  RecordingDevice device;
  RecordingVibration vibration;
  FakeReviewService review;
  std::unique_ptr<testing::TestHost> host;

  void SetUp() override {
    testing::StartPlayerData(data, prefs);
    Settings::LSkip().SetValue(true);
    Analytics::SetInstance(&analytics);
    ReviewService::SetInstance(&review);
    Vibro::SetService(&vibration);
    TextHelper::SetClipboard([this](const std::string& t) { device.SetClipboard(t); });
    Source::SetAssets(STRILKA_ASSETS_DIR);
    Localization::Install();
    for (const CrossId& id : {kUa0, kUa1, kEn, kRu}) {
      std::filesystem::copy_file(std::string(STRILKA_CONTENT_DIR) + "/Crosswords/" +
                                     std::string(LanguageName(id.Language)) + "/" +
                                     std::string(StageName(id.Stage)) + "/" + id.FileName() + ".bytes",
                                 data.Content("Crosswords/" + id.FileName() + ".bytes"));
    }
    host = std::make_unique<testing::TestHost>(pixels);
    host->engine->device = &device;
    InitIt::Initited = true;  // as after the start scene
    host->engine->LoadScene(1, false);
    host->Advance(1.0);
  }
  void TearDown() override {
    host.reset();
    AdsManager::Reset();
    StorageHelper::Reset();
    CachedData::Reset();
    Analytics::SetInstance(nullptr);
    ReviewService::SetInstance(nullptr);
    Vibro::SetService(nullptr);
    TextHelper::SetClipboard(nullptr);
    TextHelper::SetLocalizer(nullptr);
    Settings::Reset();
    Preferences::SetInstance(nullptr);
    ProcessState::ResetAll();
  }

  static MenuManager& Menu() { return *MenuManager::Instance(); }
  static InputScreen& Input() { return *Menu().GetScreen<InputScreen>(ScreenType::Input); }
  static Playground& Ground() { return *Playground::Instance(); }
  // As the level list does: from another screen onto the play screen.
  void Open(const CrossId& id) {
    if (Menu().Current() == ScreenType::Playground || Menu().Current() == ScreenType::Input) {
      Menu().Back();
      host->Advance(0.5);
    }
    if (Menu().Current() == ScreenType::Playground) {
      Menu().Back();
      host->Advance(0.5);
    }
    Progress::SelectLanguage(id.Language);
    CachedData::SelectCrossword(id);
    Menu().OpenScreen(ScreenType::Playground, true);
    host->Advance(0.5);
  }
  // Taps the clue that reads `clue` and waits for word entry.
  void Clue(const std::string& clue) {
    host->driver->TapText(clue);
    host->Advance(0.5);
    ASSERT_EQ(Menu().Current(), ScreenType::Input);
  }
  // A tap on the clue of `word` (one whose label is hyphenated or a picture).
  void Clue(const Word& word) {
    Ground().board->OnCellQuestion(word.question.position, &word);
    host->Advance(0.5);
    ASSERT_EQ(Menu().Current(), ScreenType::Input);
  }
  static const Word& WordOf(const std::string& clue) {
    for (const Word& w : CachedData::Crossword()->words) {
      std::string t = w.question.content;
      for (size_t at; (at = t.find("--")) != std::string::npos;)
        t.erase(at, 2);
      if (t == clue) return w;
    }
    throw std::runtime_error("no clue " + clue);
  }
  // The answer's slots as they read now, ' ' for an empty one.
  static std::u16string Slots() {
    std::u16string s;
    for (InputLetterItem* slot : Input().letters)
      s += slot->Value;
    return s;
  }
  void Keys(std::u16string_view keys) {
    for (char16_t k : keys)
      Input().InputKey(k);
  }
  // The answer's letters into its free slots, in order.
  static void Answer() {
    InputScreen& in = Input();
    std::u16string keys;
    for (size_t i = 0; i < in.letters.size(); ++i) {
      if (!in.letters[i]->Solved) keys += in.word.letters[i].Value();
    }
    for (char16_t k : keys)
      in.InputKey(k);
  }
  static int Lamps() { return UserData::Currency::Value(); }
};

// The level list, with the downloader against a bucket.
struct Levels : Play {
  LevelsScreen& Screen() { return *Menu().GetScreen<LevelsScreen>(ScreenType::Levels); }
  LevelItem& Item(int stage, int id) { return *Screen().levelItems.at(stage).at(static_cast<size_t>(id)); }
  void Show() {
    Menu().OpenScreen(ScreenType::Levels, true);
    host->Advance(1.0);
  }
  // The downloader against the bundled bucket (or another), with the engine's own frame queue.
  void Bucket(const std::string& bucket, TransferLimits limits = {}) {
    StorageHelper::SetServices(
        std::make_shared<CurlFileStore>(bucket, limits), std::make_shared<CurlProbe>(bucket, 2), bucket,
        [this](std::function<void()> fn) { host->engine->mainThread().Post(std::move(fn)); });
    StorageHelper::Init();
    FramesUntil([] { return StorageHelper::Inited(); });
  }
  bool FramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 4000 && !done(); ++i) {
      host->Advance(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
};

}  // namespace strilka
