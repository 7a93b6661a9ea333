// A scene or prefab file as the game and the studio read it: every problem reported, nothing crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/fake/recording_painter.h"
#include "registry/components.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    strilka::RegisterAllComponents();
    return true;
  }();
  (void)ready;
  strilka::ManualClock clock;
  strilka::RecordingPainter painter({540, 960});
  strilka::FixedFonts fonts;
  strilka::Engine engine(clock, painter, fonts);
  strilka::Scene& scene = engine.CreateScene("Fuzz", 0);
  scene.root->SetActive(false);  // read, never woken: the components' own code is not the subject
  try {
    strilka::BuildNodesFromText(engine, "fuzz.json",
                                std::string_view(reinterpret_cast<const char*>(data), size), *scene.root);
    (void)strilka::WriteSceneText(*scene.root);
  } catch (const strilka::SceneError&) {
  }
  return 0;
}
