#pragma once

// Named keyframe clips on a node's scale, position and group alpha, started by a trigger.

#include <map>
#include <string>
#include <vector>

#include "platform/core/node.h"

namespace strilka {

// Named clips that animate the node's scale, position and group alpha when triggered ("Play").
class TriggerAnimator : public Component {
 public:
  struct Key {
    float time;
    float value;
  };
  struct Clip {
    float duration = 0;
    std::vector<Key> scale, alpha, x, y;
  };
  std::map<std::string, Clip> clips;
  // A clip as files write it: keys as flat time, value lists.
  struct ClipSettings {
    std::string name = "Play";
    std::vector<float> scale, alpha, x, y;
    static void DeclareProperties(Props<ClipSettings>& p);
  };

  void SetTrigger(const std::string& name);
  bool Playing() const { return playing_ != nullptr; }
  static void DeclareProperties(Props<TriggerAnimator>& p);
  void Update() override;

 private:
  void Apply(float t);
  const Clip* playing_ = nullptr;
  float time_ = 0;
  Vec2 basePosition_;
};

}  // namespace strilka
