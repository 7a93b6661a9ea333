// One frame of a 1080 × 1920 scene of 500 nodes, 150 of them text labels, drawn by the software
// renderer: a frame where nothing changed next to one where every label changed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/bench_support.h"
#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/sdl/sdl_painter.h"
#include "platform/sdl/ttf_fonts.h"
#include "platform/ui/widgets.h"
#include "registry/components.h"

namespace strilka {
namespace {

// Builds the text of a scene with one Root over 50 rows, each a panel with nine children side by
// side: 50 × (1 + 9) = 500 nodes under the root.
std::string SceneJson() {
  // 50 rows; each row: a panel, an icon, two small badges, a label, a second label, a third every
  // other row... giving 500 nodes of which 150 are labels.
  std::string rows;
  int labels = 0, nodes = 1;
  for (int r = 0; r < 50; ++r) {
    std::string children;
    for (int k = 0; k < 9; ++k) {
      // The first three columns are labels, numbered r * 3 + k: row 2, column 1 reads "Label 7".
      bool label = k < 3;
      if (label) ++labels;
      ++nodes;
      children +=
          std::string(children.empty() ? "" : ",") + R"({"name":"c)" + std::to_string(k) +
          R"(","rect":{"anchor":[0,0.5],"pivot":[0,0.5],"pos":[)" + std::to_string(20 + k * 110) +
          R"(,0],"size":[100,30]},"components":[)" +
          (label ? R"({"type":"Text","fontSize":22,"text":"Label )" + std::to_string(r * 3 + k) + R"("})"
                 : R"({"type":"Image","color":"#4080c0"})") +
          "]}";
    }
    ++nodes;
    // Rows hang from the top edge, 36 high in steps of 38. The last starts at -49 * 38 = -1862 and
    // ends at -1898, so all 50 fit the 1920 high canvas.
    rows += std::string(rows.empty() ? "" : ",") + R"({"name":"row)" + std::to_string(r) +
            R"(","rect":{"anchor":[0.5,1],"pivot":[0.5,1],"pos":[0,)" + std::to_string(-r * 38) +
            R"(],"size":[1060,36]},"components":[{"type":"Image","color":"#ffffff30"}],"children":[)" +
            children + "]}";
  }
  return R"({"nodes":[{"name":"Root","rect":{"stretch":true},"components":[
      {"type":"CanvasScaler","referenceResolution":[1080,1920]},{"type":"Image","color":"#203040"}],
      "children":[)" +
         rows + "]}]}";
}

// Members are built in this order and destroyed in reverse: the engine must stay below the clock,
// painter and fonts passed to it.
struct Fixture {
  ManualClock clock;
  SdlPainter painter{1080, 1920};
  TtfFonts fonts{std::string(STRILKA_ASSETS_DIR) + "/fonts/DejaVuSans.ttf",
                 std::string(STRILKA_ASSETS_DIR) + "/fonts/DejaVuSans-Bold.ttf", 100000};
  Engine engine{clock, painter, fonts};
  std::vector<Text*> labels;
  Fixture() {
    // The scene text names its components by type, so they are registered before it is built.
    RegisterAllComponents();
    Scene& s = engine.CreateScene("Bench", 0);
    BuildNodesFromText(engine, "bench.json", SceneJson(), *s.root);
    s.root->GetComponentsInChildren(labels);
    // Runs the first frames here, before either benchmark starts its timing loop.
    for (int i = 0; i < 3; ++i)
      Frame();
  }
  void Frame() {
    clock.Advance(1.0 / 60);
    engine.Frame();
  }
};

// Built on the first call and shared by both benchmarks, so label texts set by one stay for the
// other.
Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_FrameUnchanged(benchmark::State& state) {
  Fixture& f = Shared();
  double updateAndLayout = 0;
  for (auto _ : state) {
    f.Frame();
    // Update and layout alone, as the frame runs them.
    auto start = std::chrono::steady_clock::now();
    // These clock readings feed only the layout counter; the library times the whole loop body.
    f.engine.LayoutAll();
    updateAndLayout += bench::Seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["labels"] = static_cast<double>(f.labels.size());
  // Mean layout seconds per iteration as a share of a 1/60 s frame: 0.5 ms gives 3 %.
  state.counters["layout_pct_of_60hz"] =
      updateAndLayout / static_cast<double>(state.iterations()) / (1.0 / 60) * 100;
}
BENCHMARK(BM_FrameUnchanged)->Unit(benchmark::kMillisecond);

void BM_FrameEveryLabelChanged(benchmark::State& state) {
  Fixture& f = Shared();
  int round = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++round;
    // Within a run no label gets the same text twice: round 1 writes 1000 to 1149, round 2 writes
    // 2000 to 2149.
    for (size_t i = 0; i < f.labels.size(); ++i)
      f.labels[i]->SetText("Changed " + std::to_string(round * 1000 + static_cast<int>(i)));
    f.Frame();
  }
  const double ms = bench::Seconds(std::chrono::steady_clock::now() - start) * 1000 /
                    static_cast<double>(state.iterations());
  constexpr double kBudget = 1000.0 / 60;
  state.SetLabel("reference: the 16.7 ms of a 60 Hz frame (goal: under 8 ms)");
  state.counters["budget_ms"] = kBudget;
  // Above 1 the mean frame, text setting included, fits the budget: 4 ms gives about 4.2.
  state.counters["ratio_vs_budget"] = kBudget / ms;
}
BENCHMARK(BM_FrameEveryLabelChanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace strilka

STRILKA_BENCHMARK_MAIN()
