#pragma once

// The marquee of the main screen: the title of the stage's music track, scrolling left as an endless band.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/node.h"

namespace strilka {

class Text;

class MovingString : public Component {
 public:
  bool update = true;
  std::vector<Text*> texts;  // copies of one label
  float speed = 60, spacing = 80;
  std::vector<Node*> rects;  // the labels, in display order
  float pos = 0;

  static void DeclareProperties(Props<MovingString>& p);
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Retitle();
  // What the band reads for a music track: a note and the track's localised name.
  static std::string Title(const std::optional<std::string>& trackId);

 private:
  int subscription_ = 0, languageSubscription_ = 0;
};

}  // namespace strilka
