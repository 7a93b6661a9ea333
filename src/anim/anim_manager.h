#pragma once

// The tween scheduler: every running tween under a 64-bit id, sampled once per fixed step.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "anim/tween.h"
#include "platform/core/node.h"

namespace strilka {

// The one tween scheduler: tweens run under 64-bit ids and are sampled once per fixed step, advancing
// at most MAX_DELT_TIME per step (or a steady frame's length, when frames are longer than that). A tween
// registered under a running id replaces it (without the old finish action); finished tweens are removed
// before their finish actions run.
class AnimManager : public Component {
 public:
  static constexpr double MAX_DELT_TIME = 0.04;

  static AnimManager* Instance() { return instance_; }
  // Ids start at 0 and are never reused.
  static int64_t NextId() { return idCount_++; }

  void RegisterAnim(int64_t id, std::shared_ptr<BaseAnimUI> animUI);
  // Removes the tween without its finish action; with a progress, samples it once more there.
  void UnregisterAnim(int64_t id, std::optional<float> progress = std::nullopt);
  bool Running(int64_t id) const { return anims_.contains(id); }
  size_t Count() const { return anims_.size(); }

  void Awake() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Update() override;

  // For tests: forget the id counter.
  static void ResetIds() { idCount_ = 0; }

 private:
  struct AnimCorItem {
    double startTime;
    std::shared_ptr<BaseAnimUI> animUI;
  };
  static inline AnimManager* instance_ = nullptr;
  static inline int64_t idCount_ = 0;
  // The step limit applies to a hitch, not to a steady low frame rate: a frame as long as the recent
  // ones is never cut short.
  double StepLimit() const;
  std::map<int64_t, AnimCorItem> anims_;
  double lastNow_ = -1;
  static constexpr int kRecentFrames = 8;
  double recentFrames_[kRecentFrames] = {};
  int recentNext_ = 0, recentCount_ = 0;
};

}  // namespace strilka
