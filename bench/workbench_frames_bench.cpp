// Frames of the generator workbench, drawn by the software renderer at 1600 × 1000, while the word
// inspector holds 20 000 candidates for the chosen slot: a frame where nothing changed, and the frames
// of a tap that turns the list a page on (the shown rows made again).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "model/loader.h"
#include "platform/core/clock.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/core/file_sprites.h"
#include "platform/core/scene_file.h"
#include "platform/sdl/sdl_painter.h"
#include "platform/sdl/ttf_fonts.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "runtime/containers.h"
#include "studio/studio_app.h"

namespace strilka {
namespace {

constexpr int kCandidates = 20000;

// kCandidates made-up five-letter words of the Ukrainian alphabet, consonant and vowel in turn: every
// one fits an open slot of five cells.
std::string WordList() {
  const std::vector<std::string> consonants = {"б", "в", "г", "д", "ж", "з", "к", "л", "м", "н",
                                               "п", "р", "с", "т", "ф", "х", "ц", "ч", "ш", "щ"};
  const std::vector<std::string> vowels = {"а", "о", "е", "и", "і", "у"};
  std::string out;
  int n = 0;
  for (const auto& a : consonants)
    for (const auto& b : vowels)
      for (const auto& c : consonants)
        for (const auto& d : vowels)
          for (const auto& e : consonants) {
            if (n++ == kCandidates) return out;
            out += a + b + c + d + e + "\n";
          }
  return out;
}

int Run(int argc, char** argv) {
  const int rounds = bench::IntFlag(argc, argv, "--rounds", 200, 10, 100000);
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("strilka-workbench-bench-" + std::to_string(::getpid()));
  files::SetDataFolder(data.string());
  std::filesystem::create_directories(Loader::ContentRoot() + "WordFinder");
  files::WriteAtomic(Loader::ContentRoot() + "WordFinder/words_UA_base.txt", WordList());
  Preferences prefs(files::DataFolder() + "/studio_preferences.json");
  Preferences::SetInstance(&prefs);

  const std::string assets = STRILKA_ASSETS_DIR;
  SdlPainter painter(1600, 1000);
  TtfFonts fonts(assets + "/fonts/DejaVuSans.ttf", assets + "/fonts/DejaVuSans-Bold.ttf");
  FileSprites sprites(std::vector<std::string>{assets + "/sprites", STRILKA_ART_DIR});
  ManualClock clock;
  Engine engine(clock, painter, fonts);
  engine.SetSprites(&sprites);
  studio::RegisterStudioComponents();
  Source::SetAssets(assets);
  SceneLibrary library(assets, {"Studio"});
  engine.SetSceneLibrary(&library);
  engine.LoadScene(0, false);
  Driver driver(engine, &clock, 1.0 / 60);
  driver.onStep = [&driver](const std::string& verb, const std::string& arg) {
    return studio::StudioStep(driver, verb, arg);
  };
  driver.Advance(0.1);
  // A slot of five open cells chosen: its candidates are the whole list.
  const std::vector<std::string> steps = {"tap \"Generator\"", "drag 1,1 5,1",
                                          "tap Canvas/Generator/Words/List/Rows/Word1/Pick", "wait-search",
                                          "expect \"" + std::to_string(kCandidates) + " found\""};
  for (const std::string& line : steps)
    driver.RunLine(line);
  for (int i = 0; i < 10; ++i)
    driver.Frame();

  std::vector<double> still, turned;
  for (int r = 0; r < rounds; ++r) {
    still.push_back(bench::PerCall(1, [&] { driver.Frame(); }));
    // The tap's press and release are a frame each; the rows are made again in them.
    turned.push_back(bench::PerCall(1, [&] { driver.Tap("Canvas/Generator/Look/Down"); }) / 2);
  }
  std::filesystem::remove_all(data);

  std::printf(
      "\nreference: the 4 ms goal; the workbench at 1600 × 1000 drawn by the software renderer with %d "
      "candidates for the chosen slot, the median of %d frames (ratio: goal / ours)\n\n",
      kCandidates, rounds);
  bench::Header();
  const double a = bench::Median(still) * 1e3, b = bench::Median(turned) * 1e3;
  bench::Row("workbench frame, list unchanged", a, 4, "ms", 4 / a, "< 4 ms");
  bench::Row("workbench frame, list turned a page", b, 4, "ms", 4 / b, "< 4 ms");
  return 0;
}

}  // namespace
}  // namespace strilka

int main(int argc, char** argv) {
  try {
    return strilka::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "workbench_frames_bench: %s\n", e.what());
    return 2;
  }
}
