/*
 * Splits marked-up text into a flat list of text, line break and sprite spans, each stamped with
 * the size and line height in force. One pass gathers plain characters in pending and flushes them
 * before a tag or newline takes effect. Nested tags work through two stacks.
 */
#include "platform/ui/rich_text.h"

#include <charconv>

namespace strilka {
namespace {

// "N%" or "N" as a percentage; false when it is not a number.
bool ParsePercent(std::string_view v, float& out) {
  if (v.ends_with('%')) v.remove_suffix(1);
  if (v.empty()) return false;
  float f = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
  // The whole text must be a number, so "12px" is refused, as are negative values.
  if (ec != std::errc() || end != v.data() + v.size() || f < 0) return false;
  out = f;
  return true;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::vector<RichSpan> ParseRichText(std::string_view text) {
  std::vector<RichSpan> spans;
  // The bottom 100 is the default and is never popped, as closing tags need more than one entry;
  // back() is therefore always valid.
  std::vector<float> sizes{100};
  std::vector<float> lineHeights{100};
  std::string pending;
  auto flush = [&] {
    if (pending.empty()) return;
    spans.push_back(RichSpan{RichSpan::Kind::Text, std::move(pending), sizes.back(), lineHeights.back()});
    // A moved-from string has unspecified contents, so it is emptied explicitly.
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      flush();
      spans.push_back(RichSpan{RichSpan::Kind::LineBreak, {}, sizes.back(), lineHeights.back()});
      ++i;
      continue;
    }
    if (c == '<') {
      size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool handled = true;
        float value = 0;
        if (tag.starts_with("size=") && ParsePercent(tag.substr(5), value)) {
          // Flushing first keeps earlier text at its own size: "a<size=50>b</size>c" gives a at
          // 100, b at 50, c at 100.
          flush();
          sizes.push_back(value);
        } else if (tag == "/size" && sizes.size() > 1) {
          flush();
          sizes.pop_back();
        } else if (tag.starts_with("line-height=") && ParsePercent(tag.substr(12), value)) {
          flush();
          lineHeights.push_back(value);
        } else if (tag == "/line-height" && lineHeights.size() > 1) {
          flush();
          lineHeights.pop_back();
        } else if (tag.starts_with("sprite name=")) {
          flush();
          spans.push_back(RichSpan{RichSpan::Kind::Sprite, std::string(Unquote(tag.substr(12))), sizes.back(),
                                   lineHeights.back()});
        } else {
          // An unknown tag, a bad number or an unmatched closing tag stays visible: its '<' is
          // added as plain text below and scanning goes on from the next character.
          handled = false;
        }
        if (handled) {
          i = close + 1;
          continue;
        }
      }
    }
    pending += c;
    ++i;
  }
  flush();
  return spans;
}

}  // namespace strilka
