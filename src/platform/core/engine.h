#pragma once

// The frame loop and what lives for the whole run: clock, input, scenes, routines, drawing.
//
// Each frame: input → fixed steps (0.02 s) → update (components, then routines) → layout → draw →
// end-of-frame routines → destruction of what was marked this frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/input.h"
#include "platform/core/node.h"
#include "platform/core/routine.h"
#include "platform/core/scene_source.h"
#include "platform/services/tasks.h"

namespace strilka {

class Painter;
class FontService;
class SpriteLibrary;

struct Scene {
  std::string name;
  int buildIndex = -1;
  std::unique_ptr<Node> root;  // an invisible holder; the scene's objects are its children
};

// Progress of a scene load or unload; done once `isDone`.
struct AsyncOperation {
  float progress = 0;
  bool isDone = false;
  std::function<void()> completed;
};

class Engine {
 public:
  Engine(Clock& clock, Painter& painter, FontService& fonts);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Time, as of the current frame.
  double time() const { return time_; }                  // game clock (scaled)
  double unscaledTime() const { return unscaledTime_; }  // real time since start
  double deltaTime() const { return deltaTime_; }
  double unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double fixedDeltaTime() const { return kFixedStep; }
  double timeScale = 1.0;
  int64_t frameCount() const { return frameCount_; }
  static constexpr double kFixedStep = 0.02;
  static constexpr double kMaxFrameStep = 1.0 / 3.0;  // a long stall does not run hundreds of fixed steps

  Input& input() { return input_; }
  Painter& painter() { return painter_; }
  FontService& fonts() { return fonts_; }
  Clock& clock() { return clock_; }
  // Services of the device, set up by the program (null in tests that do not need them).
  class Device* device = nullptr;

  // Continuations of worker tasks, run each frame before the updates.
  MainThreadQueue& mainThread() { return mainThread_; }
  SpriteLibrary* sprites() const { return sprites_; }
  void SetSprites(SpriteLibrary* sprites) { sprites_ = sprites; }

  // One frame of the loop. The input of this frame must already be in input().
  void Frame();

  // Layout and drawing alone (for a screenshot of the current state).
  void LayoutAll();
  // Draws every scene. A frame whose drawing is the same as the last one's is not submitted again:
  // the window keeps showing it, and an idle screen costs next to nothing.
  void DrawAll();
  // Frames submitted to the painter so far (idle frames are not). A painter that keeps its pixels is
  // given only the region where the drawing changed since the last frame.
  int64_t SubmittedFrames() const { return submittedFrames_; }
  // Lays out and warms every active node under `root` (see Component::Warm), shown yet or not: for a
  // screen built a few frames before it shows, whose first frame would otherwise build it all.
  void WarmDrawing(Node& root);
  // Draws every scene in full, whatever the last frame drew (what a region's redraw must equal).
  void RedrawAll();
  // After each frame: the wall time it took and the window pixels it drew (empty: none).
  std::function<void(double seconds, const Rect& drawn)> onFrameEnd;

  // Scenes.
  void SetSceneLibrary(SceneSource* library) { library_ = library; }
  SceneSource* sceneLibrary() const { return library_; }
  Scene& CreateScene(std::string name, int buildIndex);
  // Loads a scene by build number, alone (the others are unloaded) or added. Happens at the start of the
  // next frame; the operation reports it.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, bool additive);
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);
  // Loads now, for tests and start-up; throws the scene file's error.
  Scene& LoadScene(int buildIndex, bool additive);
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  Scene* activeScene() const;
  std::string ActiveSceneName() const;
  Scene* FindScene(int buildIndex) const;
  // Objects here survive scene loads.
  Node& persistentRoot() { return *persistent_; }
  void DontDestroyOnLoad(Node& node);
  // A node by path from any scene's top level ("Canvas/Panel/Button"); first match.
  Node* Find(std::string_view path) const;
  // The node a pointer at these window pixels would reach, as the input routing finds it; null for none.
  Node* HitAt(Vec2 pixels) const;
  // Whether the node and everything above it are active, drawn and not faded out.
  static bool Shown(const Node& node);
  // Every scene holder and the persistent holder, in draw order.
  std::vector<Node*> Roots() const;

  // Destroys at the end of the frame (OnDisable, OnDestroy, then the node is freed).
  void Destroy(Node& node);

  // Routines.
  void StartRoutine(Component& host, Routine routine);
  void StopRoutines(const Component& host);
  void StopRoutines(const Node& host);
  size_t RoutineCount() const { return routines_.size(); }

  // While a scene is being built, components are not woken one by one.
  bool building() const { return building_ > 0; }
  void BeginBuild() { ++building_; }
  void EndBuild(Node& built);
  // Awake, then OnEnable, for a subtree that became active; also for what its components moved away.
  void WakeAndEnable(Node& node);
  void NoteMoved(Node& node);

  // Layout-space size of the screen and the factor from layout units to pixels.
  Vec2 CanvasSize() const;
  float CanvasScale() const { return canvasScale_; }
  // Rounds to screen pixels where it matters (text, 1-pixel lines).
  Affine WorldToPixels() const;

  // Called with each unhandled routine error (logged by default).
  std::function<void(const std::exception&)> onRoutineError;

 private:
  struct RoutineEntry;
  void ResumeRoutines(Wait::Kind phase);
  void Step(RoutineEntry& e);
  void ProcessSceneOperations();
  void DestroyMarked();
  void ComputeCanvasScale();

  Clock& clock_;
  Painter& painter_;
  FontService& fonts_;
  Input input_;
  MainThreadQueue mainThread_;
  SceneSource* library_ = nullptr;
  SpriteLibrary* sprites_ = nullptr;

  double time_ = 0, unscaledTime_ = 0, deltaTime_ = 0, unscaledDeltaTime_ = 0, fixedAccumulator_ = 0;
  double lastClock_ = -1;
  int64_t frameCount_ = 0;
  int64_t submittedFrames_ = 0;
  float canvasScale_ = 1;
  int building_ = 0;
  int waking_ = 0;
  std::vector<WeakNode> movedWhileWaking_;

  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Node> persistent_;
  std::vector<WeakNode> toDestroy_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;

  struct PointerTracking;
  std::unique_ptr<PointerTracking> pointer_;
  class FrameRecorder;
  std::unique_ptr<FrameRecorder> recorder_;
  std::unique_ptr<Painter> warmed_;  // the drawings WarmDrawing gave the painter to prepare

  struct PendingScene {
    int buildIndex;
    bool load;
    bool additive;
    std::shared_ptr<AsyncOperation> op;
  };
  std::vector<PendingScene> pending_;
};

}  // namespace strilka
