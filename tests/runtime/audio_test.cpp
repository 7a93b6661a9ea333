// Music per stage with its fades, effects by id, the Sound, Music and Vibro settings.

#include "platform/services/audio.h"

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/services/device.h"
#include "runtime/audio_manager.h"
#include "runtime/containers.h"
#include "runtime/settings.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

struct SettingsStore : ::testing::Test {
  Preferences prefs{""};
  void SetUp() override {
    // The preferences come first, so settings created after the reset read from this store.
    // TearDown goes the other way and clears the pointer before the member it points to is
    // destroyed.
    Preferences::SetInstance(&prefs);
    ProcessState::ResetAll();
  }
  void TearDown() override {
    ProcessState::ResetAll();
    Preferences::SetInstance(nullptr);
  }
};

TEST_F(SettingsStore, AFreshInstallReadsTheDefaultsAndWritesNothing) {
  EXPECT_TRUE(Settings::Vibro().Value());
  EXPECT_TRUE(Settings::Sound().Value());
  EXPECT_TRUE(Settings::Music().Value());
  EXPECT_TRUE(Settings::AutoLoad().Value());
  EXPECT_FALSE(Settings::AutoDelete().Value());
  EXPECT_FALSE(Settings::LSkip().Value());
  EXPECT_EQ(Settings::Tutor().Value(), 0);
  // Reading a default must not store it, or a fresh install could no longer be told from one where
  // the player chose that value.
  for (const char* key : {"SetKey_Vibro", "SetKey_Sound", "SetKey_Music", "SetKey_AutoLoad",
                          "SetKey_AutoDelete", "SetKey_LSkip", "SetKey_Tutor"})
    EXPECT_FALSE(prefs.HasKey(key)) << key;
}

TEST_F(SettingsStore, StoredIntegersReadAsSwitchesAndEveryWriteIsTold) {
  prefs.SetInt("SetKey_Sound", 0);
  prefs.SetInt("SetKey_Music", 3);
  prefs.SetInt("SetKey_Tutor", 5);
  // Drops the settings objects, so the values just stored are read and not ones held in memory.
  ProcessState::ResetAll();
  EXPECT_FALSE(Settings::Sound().Value());
  // A stored 3 still reads as on, while SetValue writes only 0 or 1, as checked below.
  EXPECT_TRUE(Settings::Music().Value());
  EXPECT_EQ(Settings::Tutor().Value(), 5);

  std::vector<bool> told;
  Settings::Music().OnChange.Add([&](bool v) { told.push_back(v); });
  Settings::Music().SetValue(true);  // the same value is told all the same
  Settings::Music().SetValue(false);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  // The fallback of -1 tells a missing key from a stored 0.
  EXPECT_EQ(prefs.GetInt("SetKey_Music", -1), 0);
  Settings::LSkip().SetValue(true);
  EXPECT_EQ(prefs.GetInt("SetKey_LSkip", -1), 1);
}

// The audio manager of the main scene over the silent backend, with a stage carousel's colour manager.
struct Audio : SettingsStore {
  NullAudio audio;
  std::unique_ptr<testing::TestHost> host;
  AudioManager* manager = nullptr;
  ColorManager* colors = nullptr;

  void SetUp() override {
    SettingsStore::SetUp();
    Source::SetAssets(STRILKA_ASSETS_DIR);
    AudioPlayer::SetBackend(&audio, "snd");
  }
  // Kept out of SetUp so that a test can change preferences before the scene is built. A failed
  // ASSERT here leaves only Start and not the test.
  void Start() {
    host = std::make_unique<testing::TestHost>();
    // The curve is a straight line over one second, so the volume during a fade equals the time
    // passed: 0.5 after half a second. The two sound players limit the effects that can sound
    // together to two.
    host->LoadText(R"({"nodes":[
      {"name":"Colors","components":[{"type":"ColorManager",
        "colorPresets":["Colors_Easy","Colors_Normal","Colors_Hard","Colors_Extra"]}]},
      {"name":"Audio","components":[{"type":"AudioManager","sourceMusic":"Music","sourceSound":["S0","S1"],
        "fadeCurve":{"keys":[{"time":0,"value":0},{"time":1,"value":1}],"smooth":false},"fadeDuration":1}],
       "children":[{"name":"Music","components":[{"type":"AudioPlayer","loop":true}]},
         {"name":"S0","components":[{"type":"AudioPlayer"}]},
         {"name":"S1","components":[{"type":"AudioPlayer"}]}]}]})");
    host->Frame();
    manager = AudioManager::Instance();
    colors = ColorManager::Instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(colors, nullptr);
  }
  void TearDown() override {
    // The scene goes first, while the backend and the preferences that its components use are
    // still in place.
    host.reset();
    AudioPlayer::SetBackend(nullptr, "");
    SettingsStore::TearDown();
  }
  std::string FileOf(ClipId clip) const {
    for (const auto& [file, id] : audio.clips) {
      if (id == clip) return file;
    }
    return "";
  }
  // The voices that are sounding now: "file volume" (volume to one decimal).
  std::vector<std::string> Sounding() const {
    std::vector<std::string> out;
    for (const auto& [id, v] : audio.voices) {
      // A muted voice is still listed, with volume 0.0. Only stopped and paused voices are left
      // out.
      if (v.stopped || v.paused) continue;
      char volume[16];
      std::snprintf(volume, sizeof volume, "%.1f", v.volume);
      out.push_back(FileOf(v.clip) + " " + volume);
    }
    return out;
  }
  using V = std::vector<std::string>;
};

TEST_F(Audio, MusicFadesInAlongTheCurveAndOutToAPauseFromWhichItGoesOn) {
  Start();
  EXPECT_EQ(Sounding(), V{});
  manager->MusicStart();
  host->Advance(0.5);
  ASSERT_EQ(audio.voices.size(), 1u);
  // The tolerance allows for time that advances in frames.
  EXPECT_NEAR(audio.voices.at(0).volume, 0.5, 0.05);
  EXPECT_TRUE(audio.voices.at(0).loop);
  // 0.5 and 0.6 make 1.1 seconds, just past the end of the fade. The other tests wait 1.1 seconds
  // for the same reason.
  host->Advance(0.6);
  EXPECT_EQ(Sounding(), V{"snd/easy.ogg 1.0"});

  Settings::Music().SetValue(false);
  host->Advance(0.5);
  EXPECT_NEAR(audio.voices.at(0).volume, 0.5, 0.05);
  host->Advance(0.6);
  EXPECT_TRUE(audio.voices.at(0).paused);
  EXPECT_FLOAT_EQ(audio.voices.at(0).volume, 0);

  // The same voice goes on where it paused: nothing starts anew.
  Settings::Music().SetValue(true);
  host->Advance(1.1);
  // Finished voices stay in the backend's list, so a size of 1 proves that no second voice was
  // started.
  EXPECT_EQ(audio.voices.size(), 1u);
  EXPECT_EQ(Sounding(), V{"snd/easy.ogg 1.0"});
}

TEST_F(Audio, SwitchingMusicOffHalfwayThroughAFadeInTurnsItBack) {
  Start();
  manager->MusicStart();
  host->Advance(0.3);
  Settings::Music().SetValue(false);  // only one music routine runs: the fade-in stops here
  host->Advance(1.1);
  EXPECT_TRUE(audio.voices.at(0).paused);
  // The fade-out has ended as well, so no routine is left that could raise the volume again.
  EXPECT_FALSE(manager->musicRunning());
}

TEST_F(Audio, AStageChangeFadesOutAndStartsTheNewStagesTrack) {
  Start();
  manager->MusicStart();
  host->Advance(1.1);
  colors->SetMidIndex(2);
  host->Advance(0.5);
  // The old track is still alone halfway through its fade, so the tracks follow one another and do
  // not overlap.
  EXPECT_EQ(Sounding(), V{"snd/easy.ogg 0.5"});
  // This completes the fade-out, and the next step gives the new track a full second to rise.
  host->Advance(0.6);
  host->Advance(1.1);
  EXPECT_EQ(Sounding(), V{"snd/hard.ogg 1.0"});
  // Stopped and not paused, because this track will not be continued.
  EXPECT_TRUE(audio.voices.at(0).stopped);
}

TEST_F(Audio, WithMusicOffAStageChangeOnlySwapsTheTrack) {
  // Stored before Start, so the manager finds music off from its first frame.
  prefs.SetInt("SetKey_Music", 0);
  Start();
  manager->MusicStart();
  host->Advance(1.1);
  EXPECT_TRUE(audio.voices.empty());
  colors->SetMidIndex(3);
  host->Advance(1.1);
  EXPECT_TRUE(audio.voices.empty());
  Settings::Music().SetValue(true);
  host->Advance(1.1);
  // The track of stage 3 starts, so the change made while music was off was remembered.
  EXPECT_EQ(Sounding(), V{"snd/extra.ogg 1.0"});
}

TEST_F(Audio, EffectsPlayByIdOnAFreePlayerAndObeyTheSoundSetting) {
  Start();
  manager->PlaySound("click3", 1);
  manager->PlaySound("confirm2", 0.6f);
  manager->PlaySound("glass2", 1);  // both players busy: dropped, not queued
  EXPECT_EQ(Sounding(), (V{"snd/click3.wav 1.0", "snd/confirm2.wav 0.6"}));
  EXPECT_FALSE(audio.voices.at(0).loop);

  Settings::Sound().SetValue(false);
  // Switching sound off brings running effects to volume 0 and does not stop them.
  EXPECT_EQ(Sounding(), (V{"snd/click3.wav 0.0", "snd/confirm2.wav 0.0"}));  // muted
  // Both players are freed by hand, so that the next effect can be refused only because of the
  // setting.
  audio.voices.at(0).stopped = audio.voices.at(1).stopped = true;
  manager->PlaySound("glass1", 1);
  EXPECT_EQ(audio.voices.size(), 2u);

  // Switching sound on again replays nothing.
  Settings::Sound().SetValue(true);
  EXPECT_EQ(Sounding(), V{});
  manager->PlaySound("win0", 1);
  EXPECT_EQ(Sounding(), V{"snd/win0.wav 1.0"});
}

TEST_F(Audio, AnUnknownSoundIdPlaysNothingAndIsLoggedOnce) {
  Start();
  std::vector<std::string> lines;
  // The sink refers to a local list, so the previous one is put back before the test ends.
  LogSink previous = Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
  manager->PlaySound("boom", 1);
  manager->PlaySound("boom", 1);
  Log::SetSink(previous);
  EXPECT_EQ(Sounding(), V{});
  EXPECT_EQ(lines, V{"no sound \"boom\""});
}

// The level in dB that `sox FILE -n stats` gives on the line starting with `what`.
double Level(const std::string& stats, const std::string& what) {
  size_t at = stats.find(what);
  return at == std::string::npos ? -1000 : std::stod(stats.substr(at + what.size()));
}

TEST_F(Audio, EveryClipTheContainersNameWasMadeAndIsNeitherClippedNorSilent) {
  for (const auto* container : {&Source::AudioClips(), &Source::AudioMusic()}) {
    EXPECT_FALSE(container->items.empty());
    for (const auto& item : container->items) {
      const std::string file = std::string(STRILKA_SOUNDS_DIR) + "/" + item.Item;
      ASSERT_TRUE(std::filesystem::is_regular_file(file)) << item.Id;
      // sox writes its statistics to the error stream, which is why they are read from err.
      auto stats = testing::RunCommand(std::string(STRILKA_SOX) + " " + testing::Quote(file) + " -n stats");
      ASSERT_EQ(stats.exitCode, 0) << stats.err;
      // The peak must stay more than 1 dB below full scale, and the RMS level below must be above
      // -30 dB, which a silent or nearly silent file would miss.
      EXPECT_LT(Level(stats.err, "Pk lev dB"), -1) << item.Id;
      EXPECT_GT(Level(stats.err, "RMS lev dB"), -30) << item.Id;
    }
  }
  // Tracks are found by stage index, so there must be exactly one for each stage.
  EXPECT_EQ(Source::AudioMusic().Length(), ColorManager::kStages);
  for (int stage = 0; stage < ColorManager::kStages; ++stage) {
    const std::string file = std::string(STRILKA_SOUNDS_DIR) + "/" + Source::AudioMusic().GetByIndex(stage);
    auto length = testing::RunCommand("soxi -D " + testing::Quote(file));
    // soxi -D prints the length in seconds, so each track lasts at least a minute.
    EXPECT_GE(std::stod(length.out), 60) << file;
  }
}

TEST_F(SettingsStore, HapticsAreSilentWhileVibroIsOff) {
  RecordingVibration device;
  Vibro::SetService(&device);
  // The same seven calls run under both settings, so the silence in the first run is due to the
  // switch alone.
  auto all = [] {
    Vibro::TapVibrate();
    Vibro::TapVibrateCustom(30);
    Vibro::TapVibratePattern({0, 40, 60, 40}, -1);
    Vibro::TapPopVibrate();
    Vibro::TapPeekVibrate();
    Vibro::TapNopeVibrate();
    Vibro::TapCancelVibrate();
  };
  Settings::Vibro().SetValue(false);
  all();
  // Even the cancel call is held back while vibration is off.
  EXPECT_TRUE(device.calls.empty());
  Settings::Vibro().SetValue(true);
  all();
  // The list also fixes what the ready-made effects send: 50 for the pop, 100 for the peek and a
  // double pulse for the nope.
  EXPECT_EQ(device.calls,
            (std::vector<std::string>{"vibrate", "vibrate 30", "pattern 0 40 60 40 repeat -1", "vibrate 50",
                                      "vibrate 100", "pattern 0 50 50 50 repeat -1", "cancel"}));
}

}  // namespace
}  // namespace strilka
