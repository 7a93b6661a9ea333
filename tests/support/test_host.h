#pragma once

// A test host: the game's engine with a manual clock, driven like a player.

#include <memory>
#include <string>

#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/core/file_sprites.h"
#include "platform/core/scene_file.h"
#include "platform/fake/recording_painter.h"
#include "platform/sdl/sdl_painter.h"
#include "platform/sdl/ttf_fonts.h"
#include "platform/services/preferences.h"
#include "platform/ui/widgets.h"
#include "registry/components.h"
#include "support/showcase.h"

namespace strilka::testing {

// The game's engine with a manual clock, driven like a player: by default with the recording painter
// and fixed-width fonts; with `pixels`, the software renderer and the real fonts.
class TestHost {
 public:
  explicit TestHost(bool pixels = false, Vec2 size = {540, 960},
                    const std::string& assets = STRILKA_ASSETS_DIR) {
    RegisterShowcaseComponents();
    // Tests that do not set up their own preference store never write the developer's.
    static Preferences memoryOnly("");
    if (!Preferences::HasInstance()) Preferences::SetInstance(&memoryOnly);
    if (pixels) {
      auto sdl = std::make_unique<SdlPainter>(static_cast<int>(size.x), static_cast<int>(size.y));
      painter_ = std::move(sdl);
      fonts_ =
          std::make_unique<TtfFonts>(assets + "/fonts/DejaVuSans.ttf", assets + "/fonts/DejaVuSans-Bold.ttf");
    } else {
      auto rec = std::make_unique<RecordingPainter>(size);
      recording = rec.get();
      painter_ = std::move(rec);
      fonts_ = std::make_unique<FixedFonts>();
    }
    sprites_ = std::make_unique<FileSprites>(std::vector<std::string>{assets + "/sprites", STRILKA_ART_DIR});
    library_ = std::make_unique<SceneLibrary>(assets, std::vector<std::string>{"Init", "Main"});
    engine = std::make_unique<Engine>(clock, *painter_, *fonts_);
    engine->SetSprites(sprites_.get());
    engine->SetSceneLibrary(library_.get());
    driver = std::make_unique<Driver>(*engine, &clock);
  }
  ~TestHost() {
    driver.reset();
    engine.reset();
  }

  // A scene made from JSON text (a node list), as the only scene.
  Scene& LoadText(const std::string& json) {
    Scene& s = engine->CreateScene("Test", 99);
    BuildNodesFromText(*engine, "test.json", json, *s.root);
    return s;
  }
  Node& At(const std::string& path) {
    Node* n = engine->Find(path);
    if (!n) throw std::runtime_error("no node " + path);
    return *n;
  }
  template <class T>
  T& Get(const std::string& path) {
    T* c = At(path).GetComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  void Frame() { driver->Frame(); }
  void Advance(double seconds) { driver->Advance(seconds); }
  void Tap(const std::string& path) { driver->Tap(path); }

  ManualClock clock;
  RecordingPainter* recording = nullptr;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Driver> driver;

 private:
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<FontService> fonts_;
  std::unique_ptr<SpriteLibrary> sprites_;
  std::unique_ptr<SceneLibrary> library_;
};

}  // namespace strilka::testing
