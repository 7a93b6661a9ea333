#include "tools/cli/scene.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/fake/recording_painter.h"
#include "registry/components.h"

namespace strilka::cli {

namespace fs = std::filesystem;

std::vector<std::string> SceneFilesAt(const std::string& fileOrFolder, std::string& assets) {
  fs::path p(fileOrFolder);
  std::vector<std::string> out;
  if (fs::is_regular_file(p)) {
    // assets/scenes/X.json or assets/prefabs/…/X.json: the assets folder is above the first of those.
    fs::path up = p.parent_path();
    while (!up.empty() && up.filename() != "scenes" && up.filename() != "prefabs" && up != up.parent_path())
      up = up.parent_path();
    assets = (up.filename() == "scenes" || up.filename() == "prefabs") ? up.parent_path().string()
                                                                       : p.parent_path().string();
    out.push_back(p.string());
    return out;
  }
  if (!fs::is_directory(p)) throw std::runtime_error(fileOrFolder + ": no such file or folder");
  assets = p.string();
  for (const char* sub : {"scenes", "prefabs"}) {
    if (!fs::is_directory(p / sub)) continue;
    for (const auto& e : fs::recursive_directory_iterator(p / sub)) {
      if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path().string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> LoadSceneFile(const std::string& assets, const std::string& file,
                                       std::string* written) {
  RegisterAllComponents();
  ManualClock clock;
  RecordingPainter painter({540, 960});
  FixedFonts fonts;
  SceneLibrary library(assets, {});
  Engine engine(clock, painter, fonts);
  engine.SetSceneLibrary(&library);
  Scene& scene = engine.CreateScene("Check", 0);
  // A switched-off holder: components are read, never woken.
  scene.root->SetActive(false);
  bool isScene = false;
  try {
    isScene = library.BuildFile(engine, file, *scene.root);
  } catch (const SceneError& e) {
    std::vector<std::string> lines;
    std::string text = e.what();
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  if (written) *written = isScene ? WriteSceneText(*scene.root) : WritePrefabText(*scene.root->children()[0]);
  return {};
}

}  // namespace strilka::cli
