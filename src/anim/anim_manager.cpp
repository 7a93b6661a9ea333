#include "anim/anim_manager.h"

#include <algorithm>

#include "platform/base/process_state.h"
#include "platform/core/engine.h"

namespace strilka {

namespace {
const bool kReset = ProcessState::OnReset([] { AnimManager::ResetIds(); });
}  // namespace

void AnimManager::Awake() {
  if (instance_ && instance_ != this) {
    engine().Destroy(node());
    return;
  }
  instance_ = this;
  engine().DontDestroyOnLoad(node());
}

void AnimManager::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

void AnimManager::RegisterAnim(int64_t id, std::shared_ptr<BaseAnimUI> animUI) {
  if (!animUI) return;
  // The start state shows during the delay; a negative delay begins part-way through instead.
  if (animUI->baseOptions.delay >= 0) animUI->Sample(0);
  anims_[id] = AnimCorItem{engine().time(), std::move(animUI)};
}

void AnimManager::UnregisterAnim(int64_t id, std::optional<float> progress) {
  auto it = anims_.find(id);
  if (it == anims_.end()) return;
  std::shared_ptr<BaseAnimUI> removed = std::move(it->second.animUI);
  anims_.erase(it);
  if (progress) removed->Sample(*progress);
}

void AnimManager::Update() {
  recentFrames_[recentNext_] = engine().deltaTime();
  recentNext_ = (recentNext_ + 1) % kRecentFrames;
  recentCount_ = std::min(recentCount_ + 1, kRecentFrames);
}

double AnimManager::StepLimit() const {
  int n = recentCount_;
  if (n == 0) return MAX_DELT_TIME;
  double sorted[kRecentFrames];
  std::copy(recentFrames_, recentFrames_ + n, sorted);
  std::sort(sorted, sorted + n);
  // The median: one hitch among the recent frames does not raise it.
  return std::max(MAX_DELT_TIME, sorted[n / 2]);
}

void AnimManager::FixedUpdate() {
  const double now = engine().time();
  // The step is the game time since the last sampling; several fixed steps of one frame share it.
  const double step = lastNow_ < 0 ? 0 : now - lastNow_;
  lastNow_ = now;
  const double limit = StepLimit();
  std::vector<int64_t> finished;
  std::vector<std::function<void()>> finishActions;
  // Samples may register or replace tweens: walk a snapshot, and skip what changed meanwhile.
  std::vector<std::pair<int64_t, std::shared_ptr<BaseAnimUI>>> snapshot;
  snapshot.reserve(anims_.size());
  for (auto& [id, item] : anims_)
    snapshot.emplace_back(id, item.animUI);
  for (auto& [id, anim] : snapshot) {
    auto it = anims_.find(id);
    if (it == anims_.end() || it->second.animUI != anim) continue;
    AnimCorItem& item = it->second;
    if (step > limit) item.startTime += step - limit;
    const BaseAnimUIOptions& o = anim->baseOptions;
    double d = now - item.startTime - o.delay;
    if (d < 0) continue;
    if (d >= o.time) {
      anim->Sample(1);
      finished.push_back(id);
      if (o.onFinish) finishActions.push_back(o.onFinish);
    } else {
      anim->Sample(std::clamp(static_cast<float>(d / o.time), 0.0f, 1.0f));
    }
  }
  for (int64_t id : finished) {
    // Only the tween that finished: a sample may have put a new one under its id.
    auto it = anims_.find(id);
    if (it != anims_.end()) {
      auto same =
          std::find_if(snapshot.begin(), snapshot.end(), [&](const auto& p) { return p.first == id; });
      if (same != snapshot.end() && it->second.animUI == same->second) anims_.erase(it);
    }
  }
  for (auto& action : finishActions)
    action();
}

}  // namespace strilka
