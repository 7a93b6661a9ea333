/*
 * Empties the one-frame state, so it must run before new events are recorded.
 */
#include "platform/core/input.h"

namespace strilka {

void Input::BeginFrame() {
  down_ = false;
  up_ = false;
  wheel_ = 0;
  text_.clear();
  pressed_.clear();
}

}  // namespace strilka
