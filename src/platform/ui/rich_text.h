#pragma once

// The rich-text markup of labels: size and line-height spans and inline sprites.

#include <string>
#include <string_view>
#include <vector>

namespace strilka {

// Rich text as labels show it: <size=N%>…</size>, <line-height=N%>…</line-height>, <sprite name="x">
// (an inline icon) and line breaks. Other tags stay as written.
struct RichSpan {
  enum class Kind { Text, Sprite, LineBreak };
  Kind kind = Kind::Text;
  std::string text;  // the text, or the sprite's name
  float sizePercent = 100;
  float lineHeightPercent = 100;
  friend bool operator==(const RichSpan&, const RichSpan&) = default;
};

std::vector<RichSpan> ParseRichText(std::string_view text);

}  // namespace strilka
