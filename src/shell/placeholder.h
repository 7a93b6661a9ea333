#pragma once

// The first screens of the game until the real ones exist: the start scene's loader and a placeholder
// screen that exercises the widgets.

#include <string>

#include "platform/node.h"
#include "platform/widgets.h"

namespace strilka {

// Registers the shell's components under their scene-file names.
void RegisterShellComponents();

// In the start scene: loads scene 1 on top, then unloads the start scene.
class InitLoader : public Component {
 public:
  void Start() override;
  bool done() const { return done_; }

 private:
  Routine LoadMain();
  bool done_ = false;
};

// A gradient panel, a rich-text title, a button that counts its presses and a scrolled list.
class PlaceholderScreen : public Component {
 public:
  Text* counter = nullptr;
  Button* button = nullptr;
  Node* listContent = nullptr;
  std::string itemPrefab = "ListItem";
  int itemCount = 50;

  void Configure(const Settings& s, SceneBuild& build) override;
  void Start() override;
  int presses() const { return presses_; }

 private:
  int presses_ = 0;
};

}  // namespace strilka
