/*
 * Runs a timed ad panel that is built once and reused. Awake builds it inactive, Open fills in the
 * texts and shows it, Update counts down and reveals the close button, and both buttons leave
 * through End, which hides the panel and reports the result. The panel's active state tells
 * whether an ad is running, and the close button's tells whether the countdown is over.
 */
#include "platform/ui/ad_overlay.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace strilka {
namespace {

Node& Stretched(Node& parent, const std::string& name) {
  Node& n = parent.AddChild(name);
  n.rect.anchorMin = {0, 0};
  n.rect.anchorMax = {1, 1};
  n.rect.sizeDelta = {0, 0};
  return n;
}

Text& Label(Node& parent, const std::string& text, float size) {
  Node& n = Stretched(parent, "Label");
  Text& t = n.AddComponent<Text>();
  t.fontSize = size;
  t.color = {1, 1, 1, 1};
  t.bold = true;
  t.SetText(text);
  return t;
}

Button& TextButton(Node& parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 size,
                   Rgba colour) {
  Node& n = parent.AddChild(name);
  n.rect.anchorMin = n.rect.anchorMax = anchor;
  n.rect.sizeDelta = size;
  n.AddComponent<Image>().color = colour;
  Button& b = n.AddComponent<Button>();
  // The font follows the button's height: the 130-high close button gets 58.5.
  Label(n, text, size.y * 0.45f);
  return b;
}

}  // namespace

void AdOverlay::Awake() {
  instance_ = this;
  Node& panel = Stretched(node(), "AdPanel");
  // Opaque and catching every touch: nothing of the game is reachable while an ad runs.
  panel.AddComponent<Image>().color = {0.06f, 0.07f, 0.1f, 1};
  Node& count = panel.AddChild("Countdown");
  count.rect.anchorMin = count.rect.anchorMax = {0.5f, 0.55f};
  count.rect.sizeDelta = {900, 200};
  countdown_ = &Label(count, "", 96);
  Node& caption = panel.AddChild("Caption");
  caption.rect.anchorMin = caption.rect.anchorMax = {0.5f, 0.45f};
  caption.rect.sizeDelta = {900, 80};
  caption_ = &Label(caption, "", 36);
  caption_->bold = false;
  caption_->color = {0.7f, 0.74f, 0.82f, 1};
  Button& close = TextButton(panel, "Close", "Close", {0.5f, 0.25f}, {420, 130}, {0.2f, 0.45f, 0.9f, 1});
  close.onClick.Add([this] { End(true); });
  close_ = &close.node();
  // Relies on TextButton giving the button node one child, its label.
  closeLabel_ = close.node().children().front()->GetComponent<Text>();
  Button& skip = TextButton(panel, "Skip", "Skip", {0.83f, 0.93f}, {300, 90}, {1, 1, 1, 0.15f});
  skip.onClick.Add([this] { End(false); });
  skipLabel_ = skip.node().children().front()->GetComponent<Text>();
  panel_ = &panel;
  panel.SetActive(false);
}

void AdOverlay::Open(const std::string& unit, int seconds, std::function<void(bool watched)> ended) {
  (void)unit;  // the network's name for the slot is nothing the player should read
  if (!panel_) return;
  if (textSource_) texts_ = textSource_();
  ended_ = std::move(ended);
  left_ = seconds;
  caption_->SetText(texts_.caption);
  if (closeLabel_) closeLabel_->SetText(texts_.close);
  if (skipLabel_) skipLabel_->SetText(texts_.skip);
  close_->SetActive(false);
  panel_->SetActive(true);
  node().SetAsLastSibling();
  countdown_->SetText(texts_.ad + " · " + std::to_string(seconds));
}

void AdOverlay::Update() {
  // Once Close is showing the countdown rests, and left_ stays at or below zero for End to read.
  if (!Showing() || close_->activeSelf()) return;
  left_ -= engine().unscaledDeltaTime();
  if (left_ <= 0) {
    countdown_->SetText(texts_.ad);
    close_->SetActive(true);
    return;
  }
  // Rounded up so that zero is never shown as a number: 4.2 seconds left reads 5, and 0.3 reads 1.
  countdown_->SetText(texts_.ad + " · " + std::to_string(static_cast<int>(std::ceil(left_))));
}

void AdOverlay::End(bool watched) {
  if (!Showing()) return;
  panel_->SetActive(false);
  // Watched means to the end: a close before the countdown ran out (there is none) or a skip is not.
  auto ended = std::move(ended_);
  // Emptied before the call, with the panel already hidden, so that the callback can open another
  // ad without its new callback being cleared here.
  ended_ = nullptr;
  // Skip passes false, so it counts as not watched even after the countdown has run out.
  if (ended) ended(watched && left_ <= 0);
}

}  // namespace strilka
