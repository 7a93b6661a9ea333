/*
 * Evaluates a keyed curve by finding the two keys around t and blending their values. The search
 * needs the keys in time order.
 */
#include "platform/ui/curve.h"

#include <algorithm>

namespace strilka {

void CurveKey::DeclareProperties(Props<CurveKey>& p) {
  p.Add("time", &CurveKey::time);
  p.Add("value", &CurveKey::value);
}

void Curve::DeclareProperties(Props<Curve>& p) {
  p.Add("keys", &Curve::keys);
  p.Add("smooth", &Curve::smooth);
}

void Curve::Sort() {
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

float Curve::Evaluate(float t) const {
  if (keys.empty()) return t;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Here t lies before the last key and after the first, so next always has a predecessor.
  auto next =
      std::upper_bound(keys.begin(), keys.end(), t, [](float x, const CurveKey& k) { return x < k.time; });
  const CurveKey& b = *next;
  const CurveKey& a = *(next - 1);
  const float span = b.time - a.time;
  float u = span > 0 ? (t - a.time) / span : 1;
  // Smoothstep flattens both ends: 0.25 becomes 0.15625, while 0, 0.5 and 1 stay put.
  if (smooth) u = u * u * (3 - 2 * u);
  return a.value + (b.value - a.value) * u;
}

}  // namespace strilka
