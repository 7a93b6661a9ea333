#pragma once

// Scene and prefab files read as the game reads them, outside the game: checked, and written back.

#include <string>
#include <vector>

namespace strilka::cli {

// The scene and prefab files to look at: a single file, or every .json below a folder's scenes/ and
// prefabs/. `assets` becomes the folder that prefab names are looked up in.
std::vector<std::string> SceneFilesAt(const std::string& fileOrFolder, std::string& assets);

// Loads one file (nothing woken, nothing drawn). Returns its problems, one line each; when there are none
// and `written` is given, the file as the writer writes it.
std::vector<std::string> LoadSceneFile(const std::string& assets, const std::string& file,
                                       std::string* written);

}  // namespace strilka::cli
