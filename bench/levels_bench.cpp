// The level list scrolling, in the game's own main scene at 1080 × 1920: one frame's work with 30 and
// with 500 crosswords in the stage, beside the 60 Hz frame budget (goal: under 2 ms at 500). The
// engine's work up to the draw calls is measured; a phone's GPU fills the pixels.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "bench/bench_support.h"
#include "bench/main_scene.h"
#include "content/cached_data.h"
#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/file_sprites.h"
#include "platform/core/scene_file.h"
#include "platform/fake/recording_painter.h"
#include "platform/sdl/ttf_fonts.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "registry/components.h"
#include "runtime/containers.h"
#include "runtime/settings.h"
#include "screens/levels.h"
#include "screens/localization.h"

namespace strilka {
namespace {

struct Fixture : bench::MainScene {
  Fixture() : MainScene("strilka-levels-bench", std::make_unique<RecordingPainter>(Vec2{1080, 1920})) {
    Progress::SelectLanguage(Language::UA);
    MenuManager::Instance()->OpenScreen(ScreenType::Levels, true);
    Frames(60);
  }
};

Fixture& Shared() {
  static Fixture* f = new Fixture;  // never destroyed: the engine would outlive the statics it uses
  return *f;
}

void BM_LevelListScrolling(benchmark::State& state) {
  Fixture& f = Shared();
  const int count = static_cast<int>(state.range(0));
  CachedData::SetInfo({InfoElement(Language::UA, {count, count, count, count})});
  f.Frames(10);
  LevelsScreen& screen = *MenuManager::Instance()->GetScreen<LevelsScreen>(ScreenType::Levels);
  DraggedListItem* page = screen.draggedItems[static_cast<size_t>(ColorManager::Instance()->Index())];
  const float max = std::max(0.0f, page->Content->rect.sizeDelta.y - page->node().rect.rect.height);
  float offset = 0;
  for (auto _ : state) {
    // A steady fling: 40 units a frame, down and back up.
    offset += 40;
    if (offset > max) offset = 0;
    page->Content->rect.anchoredPosition.y = offset;
    f.clock.Advance(1.0 / 60);
    const auto start = std::chrono::steady_clock::now();
    f.engine->Frame();
    state.SetIterationTime(bench::Seconds(std::chrono::steady_clock::now() - start));
  }
  state.counters["budget_ms"] = 1000.0 / 60;
  state.counters["goal_ms"] = 2;
}

BENCHMARK(BM_LevelListScrolling)
    ->ArgName("items")
    ->Arg(30)
    ->Arg(500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

}  // namespace
}  // namespace strilka

STRILKA_BENCHMARK_MAIN()
