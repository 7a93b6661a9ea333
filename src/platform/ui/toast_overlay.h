#pragma once

// The toast: a short message drawn over everything near the bottom, fading out.

#include <string>

#include "platform/core/node.h"

namespace strilka {

class Text;

class ToastOverlay : public Component {
 public:
  float seconds = 2.0f;
  void Show(const std::string& text);
  bool Showing() const { return left_ > 0; }
  const std::string& text() const { return text_; }
  static void DeclareProperties(Props<ToastOverlay>& p);
  void Awake() override;
  void Update() override;

 private:
  std::string text_;
  float left_ = 0;
  Node* panel_ = nullptr;
  Text* label_ = nullptr;
};

}  // namespace strilka
