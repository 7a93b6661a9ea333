#pragma once

// Where the engine's scenes and prefabs come from. The engine only asks; the scene files' library
// (scene_file.h) answers, so the frame loop knows nothing of files and formats.

#include <stdexcept>
#include <string>

namespace strilka {

class Engine;
class Node;

// Every problem of a file, one "<file>: <node path>: <problem>" a line.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SceneSource {
 public:
  virtual ~SceneSource() = default;
  // The scene's name; empty when the build has no such scene.
  virtual std::string SceneName(int buildIndex) const = 0;
  // Builds the nodes of a scene under `holder`; throws SceneError.
  virtual void BuildScene(Engine& engine, int buildIndex, Node& holder) = 0;
  // A new copy of a prefab under `parent`; throws SceneError.
  virtual Node& Instantiate(Engine& engine, const std::string& prefab, Node& parent) = 0;
};

}  // namespace strilka
