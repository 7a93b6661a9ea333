/*
 * Builds scene and prefab files in a throwaway engine to see whether they load, and compares or
 * rewrites them with the writer's text. SceneFilesAt finds the files and, through its second
 * argument, the assets folder that LoadSceneFile needs, so it has to run first. LoadSceneFile
 * returns an empty list for a file that loaded, and both commands take that as success. Problems
 * go to err, while results go to out.
 */
#include "tools/cli/scene.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/fake/recording_painter.h"
#include "platform/services/files.h"
#include "registry/components.h"
#include "tools/cli/args.h"

namespace strilka::cli {

const char* const kSceneCheckHelp =
    "usage: strilka-tools scene check [FILE|DIR]\n"
    "\n"
    "Loads each scene and prefab file as the game does (DIR: its scenes/ and prefabs/ folders; default:\n"
    "the game's assets) and prints every problem as \"<file>: <node path>: <problem>\". Exits 1 when\n"
    "there was one.\n";

const char* const kSceneFormatHelp =
    "usage: strilka-tools scene format FILE... [--check]\n"
    "\n"
    "Writes each file back in the form the scene writer gives (members in a fixed order, settings at\n"
    "their default left out unless given). With --check nothing is written: files that would change are\n"
    "listed and the exit code is 1.\n";

const char* const kSceneKindsHelp =
    "usage: strilka-tools scene kinds\n"
    "\n"
    "Lists every component kind scene files may use, with its settings: kind, range and default.\n";

namespace {

namespace fs = std::filesystem;

// The scene and prefab files to look at: a single file, or every .json below a folder's scenes/ and
// prefabs/. `assets` becomes the folder that prefab names are looked up in.
std::vector<std::string> SceneFilesAt(const std::string& fileOrFolder, std::string& assets) {
  fs::path p(fileOrFolder);
  std::vector<std::string> out;
  if (fs::is_regular_file(p)) {
    // assets/scenes/X.json or assets/prefabs/…/X.json: the assets folder is above the first of those.
    fs::path up = p.parent_path();
    // Climbs until a folder named scenes or prefabs is met: for assets/prefabs/ui/X.json it goes
    // from ui to prefabs, and the assets folder becomes assets. A relative path ends empty, an
    // absolute one at the root, whose parent is itself.
    while (!up.empty() && up.filename() != "scenes" && up.filename() != "prefabs" && up != up.parent_path())
      up = up.parent_path();
    // Without such a folder above it, the file's own folder serves as the assets folder.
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
  // Directory iteration has no fixed order, so sorting keeps the output the same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

// Loads one file (nothing woken, nothing drawn). Returns its problems, one line each; when there are none
// and `written` is given, the file as the writer writes it.
std::vector<std::string> LoadSceneFile(const std::string& assets, const std::string& file,
                                       std::string* written) {
  RegisterAllComponents();
  // A new engine for each file keeps one file's objects out of the next. The objects it is given
  // are declared first and so are destroyed after it.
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
    // A SceneError may carry several problems in one text, split here at newlines: "a\nb\n" gives
    // a and b, with no empty line for the newline at the end.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  // A scene is written from the holder itself, while a prefab is the holder's first child.
  if (written) *written = isScene ? WriteSceneText(*scene.root) : WritePrefabText(*scene.root->children()[0]);
  return {};
}

}  // namespace

int SceneCheck(const Args& a, std::ostream& out, std::ostream& err) {
  if (a.Positionals().size() > 1) throw UsageError("scene check takes at most one FILE or DIR");
  std::string assets;
  std::vector<std::string> files =
      SceneFilesAt(a.Positionals().empty() ? std::string(STRILKA_ASSETS_DIR) : a.Positionals()[0], assets);
  size_t problems = 0;
  for (const std::string& file : files) {
    for (const std::string& line : LoadSceneFile(assets, file, nullptr)) {
      err << line << "\n";
      ++problems;
    }
  }
  out << files.size() << " files, " << problems << " problems\n";
  return problems ? 1 : 0;
}

int SceneFormat(const Args& a, std::ostream& out, std::ostream& err) {
  if (a.Positionals().empty()) throw UsageError("scene format takes one or more files");
  bool check = a.Flag("--check");
  int status = 0;
  for (const std::string& file : a.Positionals()) {
    std::string assets, written;
    // Called for the assets folder alone; the returned list is not used.
    SceneFilesAt(file, assets);
    std::vector<std::string> problems = LoadSceneFile(assets, file, &written);
    // A file with problems is left as it is and sets the exit code, and the remaining files are
    // still handled.
    if (!problems.empty()) {
      for (const auto& line : problems)
        err << line << "\n";
      status = 1;
      continue;
    }
    // A file already in the writer's form is neither rewritten nor listed.
    if (files::ReadText(file) == written) continue;
    if (check) {
      out << file << "\n";
      status = 1;
    } else {
      files::WriteAtomic(file, std::string_view(written));
    }
  }
  return status;
}

int SceneKinds(std::ostream& out) {
  RegisterAllComponents();
  for (const std::string& line : DescribeComponentKinds())
    out << line << "\n";
  return 0;
}

}  // namespace strilka::cli
