#pragma once

// The first screens of the game until the real ones exist: the start scene's loader and a placeholder
// screen that exercises the widgets.

#include <string>

#include "anim/anim_seq.h"
#include "platform/core/node.h"
#include "platform/ui/widgets.h"
#include "shell/pool.h"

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

}  // namespace strilka
