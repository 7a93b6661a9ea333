#pragma once

// The full-screen ad of the simulated network: a countdown ("Ad · 5"), then a close button; "Skip"
// ends it early.

#include <functional>
#include <string>

#include "platform/core/node.h"

namespace strilka {

class Text;

class AdOverlay : public Component {
 public:
  // What the overlay says; the game hands in its own language's words, English until then.
  struct Texts {
    std::string ad = "Ad", close = "Close", skip = "Skip", caption;
  };
  // Asked at every Open, so that an ad speaks the language in play at that moment.
  static void SetTextSource(std::function<Texts()> source) { textSource_ = std::move(source); }

  // Shows the ad over everything; `ended(watched)` runs once, when it is closed.
  void Open(const std::string& unit, int seconds, std::function<void(bool watched)> ended);
  bool Showing() const { return panel_ && panel_->activeSelf(); }
  // The overlay the program made (the latest awake).
  static AdOverlay* Instance() { return instance_; }
  static void DeclareProperties(Props<AdOverlay>& p) { p.Base<Component>(); }
  void OnDestroy() override {
    if (instance_ == this) instance_ = nullptr;
  }
  void Awake() override;
  void Update() override;

 private:
  void End(bool watched);
  static inline AdOverlay* instance_ = nullptr;
  static inline std::function<Texts()> textSource_;
  Texts texts_;
  Text* closeLabel_ = nullptr;
  Text* skipLabel_ = nullptr;
  Node* panel_ = nullptr;
  Node* close_ = nullptr;
  Text* countdown_ = nullptr;
  Text* caption_ = nullptr;
  double left_ = 0;
  std::function<void(bool)> ended_;
};

}  // namespace strilka
