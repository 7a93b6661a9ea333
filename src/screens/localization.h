#pragma once

// Interface texts in the language in play: the lookup behind TextHelper::Localize, and the component
// that keeps one label translated while the language changes.

#include <string>
#include <string_view>

#include "model/cross_id.h"
#include "platform/core/node.h"

namespace strilka {

class Text;

struct Localization {
  // The text of `id` in Progress::Language; the container's default record when it lacks the id (each
  // such id is logged once).
  static std::string Localize(std::string_view id);
  // Makes TextHelper::Localize answer through Localize, and the clipboard go to the device.
  static void Install();
  // A stage's name as the screens show it: the text of its id in capitals ("EASY", "NORMAL", …).
  static std::string StageTitle(Stage stage);
};

class LocalizeText : public Component {
 public:
  Text* text = nullptr;  // the label it drives (its own node's when not set)
  std::string id;
  static void DeclareProperties(Props<LocalizeText>& p);
  void Start() override;
  void OnDestroy() override;
  void Refresh();

 private:
  int subscription_ = 0;
};

}  // namespace strilka
