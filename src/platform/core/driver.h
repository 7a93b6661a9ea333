#pragma once

// Drives the engine like a player: frames, taps by path, typing, keys, swipes and screenshots.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/engine.h"

namespace strilka {

// Plays an engine as a person would: taps on nodes, typing, keys, swipes, waiting, screenshots.
// Used by scripted runs of the game and by the test suite.
class Driver {
 public:
  // With a manual clock each frame advances it by `frameSeconds`; otherwise real time runs.
  Driver(Engine& engine, ManualClock* clock, double frameSeconds = 1.0 / 60.0)
      : engine_(engine), clock_(clock), frameSeconds_(frameSeconds) {}

  Engine& engine() { return engine_; }
  void Frame();
  void Advance(double seconds);
  // Taps the centre of the node at `path`; throws when it is missing or inactive.
  void Tap(const std::string& path);
  // Taps the topmost control shown whose label (or a child's label) reads `text`; throws when none.
  void TapText(const std::string& text);
  // Throws, naming the text, when nothing shown reads it.
  void Expect(const std::string& text);
  void Type(const std::string& text);
  void PressKey(Key key);
  // Holds `modifiers` (Ctrl, Shift) down around a press of `key`.
  void PressKeys(const std::vector<Key>& modifiers, Key key);
  // Presses at the first point, moves through the others a frame each, releases at the last.
  void DragThrough(const std::vector<Vec2>& pixels);
  void Swipe(const std::string& direction);
  void Screenshot(const std::string& file);
  // One line of a script: tap PATH or tap "TEXT", expect "TEXT", expect-not "TEXT", type TEXT, key NAME
  // (back or escape, space, enter, backspace, tab, left, right, up, down, z, f5, f12, with ctrl+ and shift+
  // as in ctrl+shift+z),
  // swipe DIR, wait SECONDS, shot FILE.png.
  void RunLine(const std::string& line);
  // The name of the screen shown now (the program's navigation answers; empty: no navigation).
  std::function<std::string()> currentScreen;
  // Steps of the program's own (the game's "clue N"): true when it knew the step; throws for a wrong one.
  std::function<bool(const std::string& verb, const std::string& argument)> onStep;
  void RunScript(const std::string& file);

 private:
  // Presses and releases the pointer at a point of the window, a frame each.
  void TapAt(Vec2 pixels);

  Engine& engine_;
  ManualClock* clock_;
  double frameSeconds_;
};

}  // namespace strilka
