#pragma once

// The one-line text field: typed characters go in, Backspace takes the last one out.

#include <string>

#include "platform/base/signal.h"
#include "platform/core/node.h"
#include "platform/core/pointer.h"
#include "platform/ui/canvas_group.h"

namespace strilka {

class Text;

// A one-line text field: a tap focuses it, typed characters go in, Backspace takes the last one out,
// Enter ends the edit.
class InputField : public Component, public PointerHandler {
 public:
  Text* textComponent = nullptr;
  Text* placeholder = nullptr;
  int characterLimit = 0;  // in characters; 0 is no limit
  bool interactable = true;
  Signal<const std::string&> onValueChanged;
  Signal<const std::string&> onEndEdit;
  Event onSelect;  // the field took the focus

  const std::string& text() const { return text_; }
  void SetText(std::string text);
  bool focused() const { return focused_; }
  void Focus(bool on);

  unsigned PointerEvents() const override { return kPointerClick; }
  void OnPointerClick(PointerEvent&) override { Focus(interactable && GroupsAllowInteraction(node())); }
  static void DeclareProperties(Props<InputField>& p);
  void Update() override;

 private:
  void Show();
  std::string text_;
  bool focused_ = false;
};

}  // namespace strilka
