/*
 * Plays named clips of scale, alpha and offset keys on a node. Settings hold each track as a flat
 * list of time and value pairs, which is converted to keys on reading and back on writing.
 * SetTrigger starts a clip from its first pose, and Update advances the time and applies the
 * sampled pose until the clip's duration is reached.
 */
#include "platform/ui/trigger_animator.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/ui/canvas_group.h"

namespace strilka {

namespace {

std::vector<TriggerAnimator::Key> Keys(const std::vector<float>& flat) {
  std::vector<TriggerAnimator::Key> keys;
  // The list {0, 1, 0.5, 2} becomes keys (0, 1) and (0.5, 2); a last number without a partner is
  // dropped.
  for (size_t i = 0; i + 1 < flat.size(); i += 2)
    keys.push_back({flat[i], flat[i + 1]});
  return keys;
}

std::vector<float> Flat(const std::vector<TriggerAnimator::Key>& keys) {
  std::vector<float> flat;
  for (const auto& k : keys) {
    flat.push_back(k.time);
    flat.push_back(k.value);
  }
  return flat;
}

// Linear between keys, and held at the first and last values outside them. Keys must be in time
// order. For (0, 1) and (0.5, 2), a time of 0.25 gives 1.5; a track without keys gives the
// fallback.
float Sample(const std::vector<TriggerAnimator::Key>& keys, float t, float fallback) {
  if (keys.empty()) return fallback;
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      float span = keys[i].time - keys[i - 1].time;
      float f = span > 0 ? (t - keys[i - 1].time) / span : 1;
      return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * f;
    }
  }
  return keys.back().value;
}

}  // namespace

void TriggerAnimator::DeclareProperties(Props<TriggerAnimator>& p) {
  p.Base<Component>();
  p.Computed<std::vector<ClipSettings>>(
      "clips",
      [](const TriggerAnimator& a) {
        std::vector<ClipSettings> out;
        for (const auto& [name, clip] : a.clips)
          out.push_back({name, Flat(clip.scale), Flat(clip.alpha), Flat(clip.x), Flat(clip.y)});
        return out;
      },
      [](TriggerAnimator& a, std::vector<ClipSettings> list) {
        a.clips.clear();
        for (const auto& c : list) {
          Clip clip{0, Keys(c.scale), Keys(c.alpha), Keys(c.x), Keys(c.y)};
          for (const auto* keys : {&clip.scale, &clip.alpha, &clip.x, &clip.y}) {
            // The longest track sets the duration: scale ending at 0.3 and alpha at 0.5 give 0.5.
            if (!keys->empty()) clip.duration = std::max(clip.duration, keys->back().time);
          }
          // Of two clips with the same name, the later one stays.
          a.clips[c.name] = std::move(clip);
        }
      });
}

void TriggerAnimator::ClipSettings::DeclareProperties(Props<ClipSettings>& p) {
  p.Add("name", &ClipSettings::name);
  for (auto [key, member] :
       {std::pair{"scale", &ClipSettings::scale}, std::pair{"alpha", &ClipSettings::alpha},
        std::pair{"x", &ClipSettings::x}, std::pair{"y", &ClipSettings::y}}) {
    p.Add(key, member);
  }
  p.Check([](const ClipSettings& c) -> std::string {
    for (const auto* keys : {&c.scale, &c.alpha, &c.x, &c.y}) {
      if (keys->size() % 2 != 0) return "keys must list time, value pairs";
    }
    return "";
  });
}

void TriggerAnimator::SetTrigger(const std::string& name) {
  auto it = clips.find(name);
  if (it == clips.end()) return;
  // Taken only when idle. A trigger during another clip would otherwise record the shifted
  // position as the new base, and the node would drift.
  if (!playing_) basePosition_ = node().rect.anchoredPosition;
  playing_ = &it->second;
  time_ = 0;
  // The first pose shows at once, without waiting for the next Update.
  Apply(0);
}

// Needs a playing clip. Offsets are added to the base position, not the current one, so calls do
// not accumulate.
void TriggerAnimator::Apply(float t) {
  const Clip& c = *playing_;
  // A clip without scale keys keeps the current x scale, which is then used for y as well.
  float s = Sample(c.scale, t, node().rect.localScale.x);
  node().rect.localScale = {s, s, 1};
  if (!c.alpha.empty()) {
    if (auto* g = node().GetComponent<CanvasGroup>()) g->alpha = Sample(c.alpha, t, g->alpha);
  }
  // Scaled about the rectangle's centre, whatever its pivot: a clue anchored at its corner grows evenly.
  const RectTransform& r = node().rect;
  // With pivot x 0, width 200 and scale 0.5, the node moves right by 50, so its centre stays put.
  // A pivot of 0.5 needs no shift.
  Vec2 centre{(0.5f - r.pivot.x) * r.rect.width * (1 - s), (0.5f - r.pivot.y) * r.rect.height * (1 - s)};
  node().rect.anchoredPosition = {basePosition_.x + Sample(c.x, t, 0) + centre.x,
                                  basePosition_.y + Sample(c.y, t, 0) + centre.y};
}

void TriggerAnimator::Update() {
  if (!playing_) return;
  time_ += static_cast<float>(engine().deltaTime());
  // Capped so that a long frame still ends exactly on the last pose, which remains on the node
  // afterwards.
  Apply(std::min(time_, playing_->duration));
  if (time_ >= playing_->duration) playing_ = nullptr;
}

}  // namespace strilka
