#pragma once

// The engine's showcase for its own tests: a start scene's loader and a screen that exercises the
// widgets, the pool and the invoker (tests/fixtures/showcase). None of it ships in the game.

#include <string>

#include "anim/anim_seq.h"
#include "platform/core/node.h"
#include "platform/ui/widgets.h"
#include "runtime/pool.h"
#include "screens/navigation.h"

namespace strilka {

// In the start scene: loads scene 1 on top, then unloads the start scene.
class InitLoader : public Component {
 public:
  void Start() override;
  bool done() const { return done_; }

 private:
  Routine LoadMain();
  bool done_ = false;
};

// One row of the placeholder list, recycled through its pool.
class ListItem : public Component, public IPoolItem {
 public:
  std::string itemType() const override { return "ListItem"; }
  void RegisterItem(int count) override;
  void ResetItem() override;
  void SetLabel(const std::string& text);
};

// A gradient panel, a rich-text title, a button that counts its presses (the label follows a moment
// later, through the invoker) and a scrolled list of pooled items; the panels slide and fade in.
class PlaceholderScreen : public Component {
 public:
  Text* counter = nullptr;
  Button* button = nullptr;
  Node* listContent = nullptr;
  AnimSeqGroup* intro = nullptr;
  float labelDelay = 0.3f;
  std::string itemPrefab = "ListItem";
  int itemCount = 50;

  static void DeclareProperties(Props<PlaceholderScreen>& p);
  void Start() override;
  int presses() const { return presses_; }

 private:
  int presses_ = 0;
};

// The showcase's content as screen Main.
class PlaceholderMainScreen : public BaseScreen {
 public:
  ScreenType type() const override { return ScreenType::Main; }
  static void DeclareProperties(Props<PlaceholderMainScreen>& p) { p.Base<Component>(); }
};

// Every component kind of the game, then the showcase's; later calls do nothing.
void RegisterShowcaseComponents();

}  // namespace strilka
