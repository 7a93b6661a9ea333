// strilka-studio: the authoring program (the crossword maker and the generator workbench).

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/engine_setup.h"
#include "app/program_options.h"
#include "model/loader.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/sdl/sdl_app.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "runtime/containers.h"
#include "studio/studio_app.h"

namespace {

using strilka::app::Installed;
using strilka::app::UsageError;

// The defaults quoted here are plain text: 1600x1000 repeats what the Options constructor sets and
// 60 repeats fps in CommonOptions, so a change to either must be made here as well.
constexpr const char* kHelp =
    "usage: strilka-studio [options]\n"
    "\n"
    "  --headless           draw offscreen (no display needed); time runs frame by frame\n"
    "  --size WxH           window size in pixels (default 1600x1000)\n"
    "  --data-dir DIR       data folder: its Content/Crosswords holds the maker's files, Content/Images\n"
    "                       the pictures picture clues name\n"
    "  --assets DIR         the assets folder\n"
    "  --script FILE        play steps: drag X,Y X,Y (on the maker's board), tap NODE/PATH, tap \"TEXT\",\n"
    "                       expect \"TEXT\", type TEXT, key space|enter|escape|f5|ctrl+z|ctrl+shift+z|…,\n"
    "                       wait SECONDS, shot FILE.png\n"
    "  --screenshot FILE    write a PNG of the last frame when stopping\n"
    "  --run-for SECONDS    stop after this many seconds (after the script, if any)\n"
    "  --open FILE.bytes    open a crossword file anywhere in the maker (with --generator: on the\n"
    "                       generator workbench)\n"
    "  --maker              start on the maker's menu\n"
    "  --generator          start on the generator workbench\n"
    "  --fps N              frames per second (default 60)\n";

struct Options : strilka::app::CommonOptions {
  // CommonOptions starts with a size of 0x0 and no assets folder, so this program's defaults are
  // filled in before parsing and the command line then overwrites them.
  Options() {
    width = 1600, height = 1000;
    assets = Installed("assets", STRILKA_ASSETS_DIR);
  }
  bool maker = false, generator = false;
  std::optional<std::string> open;
  // No option changes this folder; it is either the installed one or the build's.
  std::string art = Installed("art", STRILKA_ART_DIR);
};

// ParseOptions handles the common options itself and passes on only those it does not know.
// Returning false from the lambda turns into the "unknown option" usage error. Calling value()
// consumes the next argument, so only an option that takes a value may call it.
Options Parse(int argc, char** argv) {
  Options o;
  strilka::app::ParseOptions(argc, argv, "strilka-studio", kHelp, "1600x1000", o,
                             [&o](const std::string& a, const std::function<std::string()>& value) {
                               if (a == "--open") {
                                 o.open = value();
                               } else if (a == "--maker") {
                                 o.maker = true;
                               } else if (a == "--generator") {
                                 o.generator = true;
                               } else {
                                 return false;
                               }
                               return true;
                             });
  // Checked once everything is read, so the two flags clash in either order.
  if (o.maker && o.generator) throw UsageError("--maker and --generator: one page at a time");
  return o;
}

// Returns 2 when there is no display, 1 when the --open file cannot be opened and 0 otherwise;
// exceptions pass through to Guarded.
int Run(const Options& o) {
  using namespace strilka;
  // Has to come before the lines below, which build their paths from the data folder.
  if (o.dataDir) files::SetDataFolder(*o.dataDir);
  // The maker's folders: its crossword files and the pictures picture clues name.
  std::filesystem::create_directories(Loader::ContentRoot() + Loader::Folder(Loader::PathType::Crosswords));
  std::filesystem::create_directories(Loader::ContentRoot() + Loader::Folder(Loader::PathType::Images));
  // A local registered by address: declared before the window and the engine, it is destroyed
  // after them.
  Preferences prefs(files::DataFolder() + "/studio_preferences.json");
  Preferences::SetInstance(&prefs);

  std::unique_ptr<SdlApp> app =
      strilka::app::OpenWindow<SdlApp>("strilka-studio", o.headless, o.width, o.height, "Strilka Studio");
  // OpenWindow has already printed the reason.
  if (!app) return 2;
  strilka::app::EngineSetup setup(o.assets, o.art, o.headless, app->painter());
  Engine& engine = setup.engine;
  ManualClock& manual = setup.manual;
  // The component kinds are registered before LoadScene, which needs them to build the studio's
  // scene.
  studio::RegisterStudioComponents();
  Source::SetAssets(o.assets);
  SceneLibrary library(o.assets, {"Studio"});
  engine.SetSceneLibrary(&library);
  engine.LoadScene(0, false);

  // Headless, the driver gets the manual clock and a fixed step, 1/60 s at the default rate; with
  // a window it gets no manual clock.
  Driver driver(engine, o.headless ? &manual : nullptr, 1.0 / o.fps);
  driver.onStep = [&driver](const std::string& verb, const std::string& arg) {
    return studio::StudioStep(driver, verb, arg);
  };
  driver.Advance(0.1);  // the pages are built
  studio::Studio* studio = studio::Studio::Instance();
  if (!studio) throw std::runtime_error("the studio scene has no Studio component");
  if (o.maker) studio->ShowMaker();
  if (o.generator) studio->ShowGenerator();
  // Without --generator the file opens in the maker, whether or not --maker was given. A failure
  // ends the program before any script or screenshot.
  if (o.open && !(o.generator ? studio->OpenInGenerator(*o.open) : studio->OpenFile(*o.open))) {
    std::cerr << "strilka-studio: cannot open " << *o.open << "\n";
    return 1;
  }
  engine.LayoutAll();  // the page shown now is where the script's first tap lands
  if (o.script) driver.RunScript(*o.script);
  if (o.headless) {
    // An explicit --run-for wins. After a script nothing more is added, while with neither option
    // half a second runs, about 30 frames at 60 fps, so that a screenshot has something drawn.
    driver.Advance(o.runFor.value_or(o.script ? 0.0 : 0.5));
  } else {
    // The callback never asks to stop, so the loop ends when the window closes or the --run-for
    // time is up, counted from here and so after the script.
    strilka::app::WindowLoop(*app, engine, setup.real, o.fps, o.runFor, [] { return true; });
  }
  if (o.screenshot) driver.Screenshot(*o.screenshot);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Parse runs inside the lambda so that Guarded also catches its usage errors and exits with 2.
  return strilka::app::Guarded("strilka-studio", [&] { return Run(Parse(argc, argv)); });
}
