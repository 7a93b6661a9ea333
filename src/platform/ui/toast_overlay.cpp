/*
 * Builds a hidden panel with a label in Awake, fills and shows it on Show, and counts down in
 * Update until it hides again. The remaining time is the whole state: above zero, a toast is
 * showing.
 */
#include "platform/ui/toast_overlay.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace strilka {

void ToastOverlay::DeclareProperties(Props<ToastOverlay>& p) {
  p.Base<Component>();
  p.Add("seconds", &ToastOverlay::seconds, Range{0, 60});
}

void ToastOverlay::Awake() {
  Node& panel = node().AddChild("ToastPanel");
  panel.rect.anchorMin = panel.rect.anchorMax = {0.5f, 0.0f};
  panel.rect.pivot = {0.5f, 0.0f};
  // With anchor and pivot at the bottom centre, the panel covers 160 to 280 units above its
  // parent's bottom edge.
  panel.rect.anchoredPosition = {0, 160};
  panel.rect.sizeDelta = {900, 120};
  auto& back = panel.AddComponent<Image>();
  back.color = {0.1f, 0.1f, 0.12f, 0.85f};
  back.raycastTarget = false;
  Node& label = panel.AddChild("Label");
  label.rect.anchorMin = {0, 0};
  label.rect.anchorMax = {1, 1};
  label.rect.sizeDelta = {-40, 0};
  label_ = &label.AddComponent<Text>();
  label_->fontSize = 40;
  label_->color = {1, 1, 1, 1};
  label_->autoSize = true;
  label_->autoSizeMin = 20;
  label_->autoSizeMax = 40;
  panel_ = &panel;
  panel.SetActive(false);
}

void ToastOverlay::Show(const std::string& text) {
  text_ = text;
  // A new message replaces the current one and restarts the full time; nothing is queued.
  left_ = seconds;
  if (label_) label_->SetText(text);
  if (panel_) panel_->SetActive(true);
}

void ToastOverlay::Update() {
  if (left_ <= 0) return;
  left_ -= static_cast<float>(engine().unscaledDeltaTime());
  float alpha = std::clamp(left_ / 0.3f, 0.0f, 1.0f);  // fades in the last 0.3 s
  // At 0.15 s left, alpha is 0.5 and the background gets 0.425, keeping its own translucency in
  // proportion.
  if (auto* back = panel_ ? panel_->GetComponent<Image>() : nullptr) back->color.a = 0.85f * alpha;
  if (label_) label_->color.a = alpha;
  if (left_ <= 0 && panel_) panel_->SetActive(false);
}

}  // namespace strilka
