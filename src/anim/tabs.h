#pragma once

// A tab bar whose tabs each own a panel: the selected tab's panel shows, the one left slides out.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "anim/tween.h"
#include "platform/core/node.h"

namespace strilka {

class Button;
class Image;
class Text;

class ToggleWithPanel : public Component {
 public:
  Button* button = nullptr;
  Image* image = nullptr;
  Text* title = nullptr;
  Node* panel = nullptr;
  std::vector<std::string> buttonSprites;  // [0] selected, [1] not selected
  std::vector<Rgba> titleColors;           // likewise

  int Id() const { return id_; }
  bool Selected() const { return selected_; }
  const MoveAnimUIData& moveAnimUIData() const { return data_; }

  void Init(int id, bool select, std::function<void(int)> onClick);
  void Show(bool right);
  void Hide(bool right);
  void InitMoveAnimUIData();
  // Slides the panel as `options` say, then runs `onFinish`.
  void PlayMoveAnimUI(const MoveAnimUIOptions& options, std::function<void()> onFinish);
  static void DeclareProperties(Props<ToggleWithPanel>& p);

 private:
  void Refresh();
  int id_ = 0;
  bool selected_ = false;
  MoveAnimUIData data_;
  RectTransform rest_;  // the panel where it belongs
  int64_t animId_ = -1;
};

class ToggleWithPanelGroup : public Component {
 public:
  std::vector<ToggleWithPanel*> tabs;
  int lastId = 0;
  void Init(int index);
  void SelectTab(int id);
  static void DeclareProperties(Props<ToggleWithPanelGroup>& p);
};

// Helpers for layout rectangles.
struct TransformHelper {
  // Destroys every child of `node` (they go at the end of the frame).
  static void DestroyAllChildren(Node& node);
  // Width, then height, to `size`, each along its axis with the anchors kept.
  static void SetSize(Node& node, Vec2 size);
  // Pivot, anchors, offsets and anchored position of `from`, in that order.
  static void SetRectTransform(Node& node, const Node& from);
  // The ancestors, parent first, at most `count` of them (a scene's top level has none).
  static std::vector<Node*> GetParentRects(const Node& node, uint8_t count);
};

}  // namespace strilka
