#pragma once

// The input of one frame: pointer, keys, typed text, wheel and the device back key.

#include <cstdint>
#include <set>
#include <string>

#include "platform/base/types.h"

namespace strilka {

// Ctrl, Shift and Z serve the authoring programs' undo and redo; F5 the studio's preview; F12 opens the
// developer's inspector.
enum class Key { Back, Space, Backspace, Enter, Left, Right, Up, Down, Tab, Ctrl, Shift, Z, F5, F12 };

// What the player did this frame. The platform's event pump (or a test) fills it before the frame.
class Input {
 public:
  // Clears the per-frame edges; the held state carries over.
  void BeginFrame();

  // Pointer (mouse or touch), in window pixels (y down).
  void MovePointer(Vec2 pixels) { pointer_ = pixels; }
  void PressPointer() {
    if (!held_) down_ = true;
    held_ = true;
  }
  void ReleasePointer() {
    if (held_) up_ = true;
    held_ = false;
  }
  void AddWheel(float dy) { wheel_ += dy; }
  void AddText(const std::string& utf8) { text_ += utf8; }
  void PressKey(Key k) {
    if (!keys_.contains(k)) pressed_.insert(k);
    keys_.insert(k);
  }
  void ReleaseKey(Key k) { keys_.erase(k); }

  Vec2 PointerPosition() const { return pointer_; }
  bool PointerHeld() const { return held_; }
  bool PointerDown() const { return down_; }
  bool PointerUp() const { return up_; }
  float Wheel() const { return wheel_; }
  const std::string& TypedText() const { return text_; }
  bool KeyHeld(Key k) const { return keys_.contains(k); }
  bool KeyPressed(Key k) const { return pressed_.contains(k); }
  // The device back key (Escape on a desktop).
  bool BackPressed() const { return KeyPressed(Key::Back); }

 private:
  Vec2 pointer_;
  bool held_ = false, down_ = false, up_ = false;
  float wheel_ = 0;
  std::string text_;
  std::set<Key> keys_, pressed_;
};

}  // namespace strilka
