/*
 * Brings up the game's main scene for a benchmark to step by hand. The constructor first sets
 * process-wide state, such as the data folder, preferences and user data, then creates the engine
 * and loads the scene. Because that state is shared, only one scene should be alive at a time.
 * Time moves only when the manual clock is advanced, as Frames and TimedFrame do before each
 * frame.
 */
#pragma once

// The game's main scene at 1080 × 1920, for benchmarks: a data folder of its own, the real fonts and
// assets, the manual clock; `prepare` runs with the player's data loaded, before the scene is built.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/file_sprites.h"
#include "platform/core/scene_file.h"
#include "platform/sdl/ttf_fonts.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "playerdata/user_data.h"
#include "registry/components.h"
#include "runtime/containers.h"
#include "runtime/settings.h"
#include "screens/init_it.h"
#include "screens/localization.h"

namespace strilka::bench {

struct MainScene {
  std::string data;
  ManualClock clock;
  std::unique_ptr<Painter> painter;
  TtfFonts fonts{std::string(STRILKA_ASSETS_DIR) + "/fonts/DejaVuSans.ttf",
                 std::string(STRILKA_ASSETS_DIR) + "/fonts/DejaVuSans-Bold.ttf"};
  FileSprites sprites{
      std::vector<std::string>{std::string(STRILKA_ASSETS_DIR) + "/sprites", STRILKA_ART_DIR}};
  SceneLibrary library{STRILKA_ASSETS_DIR, {"Init", "Main"}};
  Preferences prefs{""};
  std::unique_ptr<Engine> engine;

  MainScene(const std::string& name, std::unique_ptr<Painter> p,
            const std::function<void()>& prepare = nullptr)
      : data((std::filesystem::temp_directory_path() / name).string()), painter(std::move(p)) {
    // The folder's name is fixed by the caller, so data left by an earlier run is cleared first.
    std::filesystem::remove_all(data);
    files::SetDataFolder(data);
    std::filesystem::create_directories(data + "/Content/Crosswords");
    Preferences::SetInstance(&prefs);
    Settings::AutoLoad().SetValue(false);
    RegisterAllComponents();
    Source::SetAssets(STRILKA_ASSETS_DIR);
    Localization::Install();
    UserData::LoadData();
    // The engine is still null here, so the callback must not run frames.
    if (prepare) prepare();
    engine = std::make_unique<Engine>(clock, *painter, fonts);
    engine->SetSprites(&sprites);
    engine->SetSceneLibrary(&library);
    InitIt::Initited = true;  // as after the start scene
    // Index 1 is "Main" in the library's list, counted from 0.
    engine->LoadScene(1, false);
    Frames(60);
  }
  ~MainScene() {
    // Ends the engine while its data folder, painter and fonts still exist.
    engine.reset();
    std::filesystem::remove_all(data);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(1.0 / 60);
      engine->Frame();
    }
  }
  // Returns the seconds of real time spent in the engine's frame alone; the clock step stays
  // outside.
  double TimedFrame() {
    clock.Advance(1.0 / 60);
    const auto start = std::chrono::steady_clock::now();
    engine->Frame();
    return Seconds(std::chrono::steady_clock::now() - start);
  }
};

}  // namespace strilka::bench
